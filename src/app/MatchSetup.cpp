#include "app/MatchSetup.h"

#include <set>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace::app {

void StartLocalMatch(engine::Engine& engine, const MatchSetup& setup) {
    auto& gm = GameManager::Instance();
    auto& room = engine::room::RoomClient::Instance();
    gm.MyName = setup.localName;
    gm.MyPlayFabId = setup.localId;
    room.NickName = setup.localName;
    room.UserId = setup.localId;
    room.AttachTo(engine);

    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = setup.mode;
    temp.numberOfPlayers = setup.seats;
    temp.numberOfPlayersEnum = setup.seats == 2   ? NumberOfPlayers::TwoPlayers
                               : setup.seats == 3 ? NumberOfPlayers::ThreePlayers
                                                  : NumberOfPlayers::FourPlayers;
    temp.betAmount = 0;
    temp.playersInfo.clear();
    temp.playersInfo.emplace_back(0, false, room.NickName, gm.MyPlayFabId);
    std::set<int> used;
    for (int k = 1; k < setup.seats; ++k) {
        int n;
        do n = engine::Random::Range(1, 1999);
        while (!used.insert(n).second);
        std::string name = (setup.bots ? "_Bot" : "_Player") + std::to_string(n);
        temp.playersInfo.emplace_back(k, setup.bots, name, name);
    }
    gm.isPlayWithBots = setup.bots;
    gm.PrivateRoomSelected = false;

    room.SetOfflineMode(true);
    if (setup.mode != SelectedGameMode::Offline)
        room.CreateRoom("", {{"SelectedMode", std::string(ToString(setup.mode))},
                             {"NumberOfPlayers", std::to_string(setup.seats)}}, setup.seats);
    engine.LoadSceneNow(setup.mode == SelectedGameMode::Terminate ? scenes::kTerminateMode : scenes::kOfflinePlay);
}

}  // namespace crossrace::app
