#include "match/OfflineGameplay.h"

#include "lobby/MatchSeatList.h"
#include "match/MatchCatchUp.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "state/CustomLogger.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

// The match controller put back into a running match: the seats again, the
// relay's log of it, and the mark a game started again goes back by.
namespace crossrace {

using engine::room::RoomClient;

void OfflineGameplay::OnMatchLogReceived(const std::vector<engine::room::EventData>& events) {
    // It may come before this board's first frame, which tells offline from refereed.
    if (RoomClient::Instance().OfflineMode()) return;
    for (const auto& e : events) _received.push_back({false, true, e, {}, std::nullopt});
    // Its turns pass only on a started board.
    if (_seated && !_startTimer) StartGame();
    ApplyReceived();
}

void OfflineGameplay::OnSeatsAgain(const engine::room::MatchSeating& seats) {
    // Seats after this board started: the relay put this device back after a
    // lost connection, or, after the ranking, seated the same players for a
    // rematch. The board starts afresh; a log brings it to the present.
    if (!_seated || !_refereed) return;
    if (gameover) {
        CustomLogger::ShowLog("The same players again, in room " + RoomClient::Instance().CurrentRoom().name);
        auto& records = TempGameManager::instance->playersInfo;
        auto fresh = SeatListFrom(seats);
        // The pictures this device has go with their players.
        for (auto& seat : fresh)
            for (auto& known : records)
                if (!seat.isBot && known.userId == seat.userId) seat.playerImage = known.playerImage;
        records = std::move(fresh);
    } else {
        CustomLogger::ShowLog("Back in the match; catching up");
    }
    TempGameManager::instance->LoadSceneBasedOnAddedIndex(gameObject()->engine().ActiveSceneName());
}

void OfflineGameplay::ApplyOne(const Received& r) {
    if (r.end) {
        ApplyMatchEnd(*r.end);
    } else if (r.departure) {
        OnPlayerLeftRoom(r.userId);
    } else if (r.caughtUp && r.event.code == kLoggedDeparture) {
        auto index = r.event.content ? engine::room::GetInt(*r.event.content, "PlayerIndex") : std::nullopt;
        if (auto* seat = SeatAt(index))
            OnPlayerLeftRoom(seat->GetUserId());
        else
            CustomLogger::ShowErrorLog("A departure in the match's log names no seat");
    } else {
        OnEventCallback(r.event.code, r.event.content, r.event.sender);
    }
}

void OfflineGameplay::MatchNoLongerRunning() {
    if (!engine::Preferences::GetString(kRunningMatch).empty()) engine::Preferences::SetString(kRunningMatch, "");
}

}  // namespace crossrace
