#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/room/RoomTypes.h"

namespace engine {
class Engine;
}

namespace engine::room {

// The client of the room-based multiplayer service, one per process.
//
// In offline mode it is the service's stand-in on this device: this device is
// the master client, events reach no one, a room made in offline mode lives on
// the device alone, and the network time counts from the moment offline mode
// was switched on. Notifications are delivered during the engine's service
// pump step, and held back while a scene is loading.
class RoomClient {
public:
    static RoomClient& Instance();

    // The local player as the service knows it.
    std::string NickName;
    std::string UserId;

    // Connection to a server. Offline mode is not a connection.
    bool IsConnected() const { return connected_; }
    // Set by the transport when its connection comes up (and by tests).
    void SetConnected(bool value) { connected_ = value; }
    void Disconnect();
    bool OfflineMode() const { return offline_; }
    void SetOfflineMode(bool value);

    // Rooms.
    bool InRoom() const { return inRoom_; }
    bool IsMasterClient() const;
    // In offline mode: makes a room on this device with the local player in it.
    bool CreateRoom(const std::string& name, const Table& customProperties, int maxPlayers);
    void LeaveRoom(bool becomeInactive);
    // The transport joined a room with these players (this device's player
    // among them, marked isLocal) and properties. Tests use it too.
    void EnterRoom(const Table& properties, std::vector<Player> players);
    // Another player left the room.
    void PlayerLeft(int actorNumber);
    // An event from another player arrived.
    void Receive(const EventData& event);
    const Table& RoomProperties() const { return roomProperties_; }
    void SetRoomProperties(const Table& changes);
    const std::vector<Player>& PlayerList() const { return players_; }

    // Seconds on the service's shared clock.
    double Time() const;
    // How long the service keeps a backgrounded app connected.
    double keepAliveInBackground = 60;

    // Raises an event to the other players of the room: reliable, in order,
    // not stored, never back to the sender.
    void RaiseEvent(std::uint8_t code, const std::optional<Table>& content);
    // Events raised since the last call (what this device sent), kept only
    // while somebody records them (tests): kept always, a long offline
    // session would hold a copy of every event it ever raised.
    std::vector<EventData> TakeSentEvents();
    void RecordSentEvents(bool value) { recordSent_ = value; }

    // Notifications.
    Callback<const EventData&> onEvent;
    Callback<> onDisconnected;
    Callback<> onLeftRoom;
    Callback<const Player&> onPlayerLeftRoom;
    Callback<const Table&> onRoomPropertiesChanged;
    Callback<const Player&> onMasterClientSwitched;

    // Runs the notifications that are due and says whether there were any;
    // the engine's pump calls it.
    bool Service();
    // Hooks the client into an engine's pump step.
    void AttachTo(Engine& engine);

    // Back to the start: not connected, not offline, no room.
    void Reset();

private:
    RoomClient() = default;
    void Queue(std::function<void()> notification);
    void ClearRoom();

    bool connected_ = false;
    bool offline_ = false;
    bool inRoom_ = false;
    double offlineSince_ = 0;
    Table roomProperties_;
    std::vector<Player> players_;
    std::vector<EventData> sent_;
    bool recordSent_ = false;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine::room
