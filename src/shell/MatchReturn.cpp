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
    auto& temp = *TempGameManager::instance;
    auto& gm = GameManager::Instance();
    gm.SetMyPlayFabId(room.UserId);
    if (!room.NickName.empty()) gm.MyName = room.NickName;
    temp.playersInfo = SeatListFrom(seats);
    temp.numberOfPlayers = static_cast<int>(temp.playersInfo.size());
    temp.numberOfPlayersEnum = NumberOfPlayersFor(temp.numberOfPlayers);
    if (auto mode = SelectedGameModeFromString(seats.mode)) temp.selectedGameMode = *mode;
    // The stake as the room holds it: a public room's text, a private room's number.
    const auto& props = room.RoomProperties();
    if (auto stake = engine::room::GetInt(props, "betAmount"))
        temp.betAmount = static_cast<float>(*stake);
    else if (auto text = engine::room::GetText(props, "BetAmount"))
        temp.betAmount = std::strtof(text->c_str(), nullptr);
    gm.PrivateRoomSelected = false;
    gameObject()->engine().LoadScene(temp.selectedGameMode == SelectedGameMode::Terminate ? scenes::kTerminateMode
                                                                                           : scenes::kOfflinePlay);
}

}  // namespace crossrace
