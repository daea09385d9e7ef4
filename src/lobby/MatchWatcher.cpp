#include "lobby/MatchWatcher.h"

#include <cstdlib>

#include "lobby/MatchSeatList.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "scenes/SceneNames.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::room::RoomClient;

void MatchWatcher::Awake() { instance = this; }

// Listens only while it asks, so an idle screen holds no listeners on the room client.
void MatchWatcher::Listen() {
    auto& room = RoomClient::Instance();
    _subscriptions = {
        room.onConnectedToMaster +=
            [this] {
                if (_asking && _request && !_request()) Failed("The match could not be asked for.");
            },
        room.onWatchFailed += [this](const std::string& why) { Failed(why); },
        room.onMatchSeats +=
            [this](const engine::room::MatchSeating& seats) {
                if (_asking && RoomClient::Instance().IsWatching()) OpenBoard(seats);
            },
        room.onDisconnected +=
            [this] {
                if (_asking) Failed("The match service could not be reached.");
            },
    };
}

void MatchWatcher::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MatchWatcher::WatchFriend(const std::string& playerId, const std::string& key) {
    Ask([playerId, key] { return RoomClient::Instance().WatchPlayer(playerId, key); });
}

void MatchWatcher::WatchCode(const std::string& code) {
    Ask([code] { return RoomClient::Instance().WatchRoom(code); });
}

void MatchWatcher::Ask(std::function<bool()> request) {
    auto& room = RoomClient::Instance();
    if (_asking) return;
    if (room.InRoom()) return Show("Leave the room first to watch a match.");
    _request = std::move(request);
    _asking = true;
    Listen();
    Show("Opening the match\u2026");
    if (room.IsConnected() && !room.OfflineMode()) {
        if (!_request()) Failed("The match could not be asked for.");
        return;
    }
    room.SetOfflineMode(false);
    room.SetTicketSource(WebApi::RelayTickets());
    _connectedHere = true;
    if (!room.ConnectUsingSettings(engine::Preferences::GetString("token")))
        Failed("The match service could not be reached: " + room.LastDisconnectReason());
}

void MatchWatcher::Failed(const std::string& why) {
    _asking = false;
    _subscriptions.Release();
    CustomLogger::ShowLog("Cannot watch: " + why);
    Show(why);
    if (onFailed) onFailed(why);
    // A connection made only to watch is not kept.
    if (std::exchange(_connectedHere, false)) RoomClient::Instance().Disconnect();
}

void MatchWatcher::Show(const std::string& text) {
    if (!status) return;
    _noted = true;
    status->text = text;
    status->gameObject()->SetActive(true);
}

void MatchWatcher::OpenBoard(const engine::room::MatchSeating& seats) {
    _asking = false;
    _subscriptions.Release();
    LoadBoardOfRunningMatch(gameObject()->engine(), seats);
}

}  // namespace crossrace
