#include "shell/MatchReturn.h"

#include <cstdlib>

#include "lobby/MatchSeatList.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::Preferences;
using engine::room::RoomClient;

void MatchReturn::Start() {
    auto& room = RoomClient::Instance();
    std::string token = Preferences::GetString("token");
    if (Preferences::GetString(OfflineGameplay::kRunningMatch).empty() || token.empty() || room.IsConnected() || room.InRoom()) return;
    subscriptions_ = {
        room.onMatchSeats += [this](const engine::room::MatchSeating& seats) { PutBack(seats); },
        room.onNotPutBack += [this] {
            CustomLogger::ShowLog("The relay holds no match for this player any more");
            Forget();
            RoomClient::Instance().Disconnect();
        },
        room.onDisconnected += [this] { Forget(); },
    };
    if (notice) notice->SetActive(true);
    room.SetOfflineMode(false);
    room.SetTicketSource(WebApi::RelayTickets());
    if (!room.ConnectUsingSettings(token)) Forget();
}


void MatchReturn::Forget() {
    OfflineGameplay::MatchNoLongerRunning();
    if (notice) notice->SetActive(false);
}

void MatchReturn::PutBack(const engine::room::MatchSeating& seats) {
    auto& room = RoomClient::Instance();
    if (!room.PutBack()) return;
    auto& gm = GameManager::Instance();
    gm.SetMyPlayFabId(room.UserId);
    if (!room.NickName.empty()) gm.MyName = room.NickName;
    LoadBoardOfRunningMatch(gameObject()->engine(), seats);
}

}  // namespace crossrace
