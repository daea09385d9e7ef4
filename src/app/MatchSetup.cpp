/*
 * Prepares a match on this device and loads its board. The player's identity, the seats and the
 * offline room are all set before the scene load, so that they are in place when the board starts.
 */
#include "app/MatchSetup.h"

#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace::app {

void StartLocalMatch(engine::Engine& engine, const MatchSetup& setup) {
    auto& gm = GameManager::Instance();
    auto& room = engine::room::RoomClient::Instance();
    gm.MyName = setup.localName;
    gm.SetMyPlayFabId(setup.localId);
    room.NickName = setup.localName;
    room.UserId = setup.localId;
    room.AttachTo(engine);

    // The instance is dereferenced at once, so it must exist by now; the headless runner loads the
    // start scene before calling this.
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = setup.mode;
    temp.betAmount = 0;
    temp.botStrength = setup.strength;
    temp.SeatThisDevice(setup.seats, setup.bots, room.NickName, gm.MyPlayFabId);
    gm.isPlayWithBots = setup.bots;
    gm.PrivateRoomSelected = false;

    room.SetOfflineMode(true);
    // Offline mode goes without a room. In other modes the seat count is passed twice, as text in
    // the properties and as a number.
    if (setup.mode != SelectedGameMode::Offline)
        room.CreateRoom("", {{"SelectedMode", std::string(ToString(setup.mode))},
                             {"NumberOfPlayers", std::to_string(setup.seats)}}, setup.seats);
    engine.LoadSceneNow(setup.mode == SelectedGameMode::Terminate ? scenes::kTerminateMode : scenes::kOfflinePlay);
}

const char* OpponentsText(bool bots, BotStrength strength) {
    if (!bots) return "friends";
    switch (strength) {
        case BotStrength::Easy: return "the easy computer";
        case BotStrength::Hard: return "the hard computer";
        case BotStrength::Normal: break;
    }
    return "the computer";
}

}  // namespace crossrace::app
