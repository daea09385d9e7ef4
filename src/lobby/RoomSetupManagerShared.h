#pragma once

#include <string>

#include "platform/room/RoomClient.h"
#include "state/TempGameManager.h"

// What the RoomSetupManager sources share; nothing else includes it.
namespace crossrace::room_setup {

inline engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }
inline TempGameManager& Temp() { return *TempGameManager::instance; }

// The relay's reasons for a join or a creation that did not happen.
enum JoinError { RoomFull = 2, RoomClosed = 3, NoSuchRoom = 4, NameTaken = 5, TooManyRooms = 6, AlreadyInRoom = 8 };

inline std::string JoinFailureText(int code, const std::string& message, const std::string& roomCode) {
    switch (code) {
        case RoomFull: return "That room is full.";
        case RoomClosed: return "That room is closed: its match has started.";
        case NoSuchRoom: return "No room has the code " + roomCode + ".";
        default: return "The room could not be joined: " + message;
    }
}

}  // namespace crossrace::room_setup
