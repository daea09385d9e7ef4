#include "match/MatchReplay.h"

#include <algorithm>
#include <limits>

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/MatchPause.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "state/Enumerations.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

using Kind = MatchRecord::Action::Kind;

namespace {
bool AnyMoving(const OfflinePlayerController& seat) {
    return std::any_of(seat.pawns.begin(), seat.pawns.end(), [](auto* p) { return p->isPawnMoving; });
}
// Holds a value with pawns lit up, waiting for its choice.
bool Choosing(const OfflinePlayerController& seat) {
    return seat._movesInTheList != -1 && !seat._moveablePawn.empty() && !AnyMoving(seat) && !seat._turnEnding;
}
// This separates "not yet" from "never". A board that waits for input will not change by itself,
// so a line that disagrees with it is a real mismatch.
bool WaitsForInput(const OfflinePlayerController& seat) {
    return (seat._awaitingRoll && !seat._turnEnding) || Choosing(seat);
}
}  // namespace

void MatchReplay::Awake() {
    // A destroyed instance that is still registered does not block a new one.
    if (instance && instance != this && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(this);
        return;
    }
    instance = this;
}

void MatchReplay::OnDestroy() {
    // A refused duplicate must not clear the pointer, or Playing() would turn false while the real
    // replay runs.
    if (instance == this) instance = nullptr;
}

void MatchReplay::Start() { start_ = engine::Time::time; }

bool MatchReplay::RecordedName(const std::string& userId, std::string& name) const {
    for (const auto& a : record_.actions) {
        if (a.kind != Kind::Names) continue;
        // The names line lists the seats in the shared order: ascending user id.
        std::vector<std::string> ids;
        for (const auto& p : record_.players) ids.push_back(p.userId);
        // Names pair with sorted ids, not with the order of record_.players: players c, a, b with
        // names X, Y, Z give c the name Z.
        std::stable_sort(ids.begin(), ids.end());
        for (std::size_t i = 0; i < ids.size() && i < a.names.size(); ++i)
            if (ids[i] == userId) {
                name = a.names[i];
                return true;
            }
        // Only the first names line counts. An id without a name there leaves `name` untouched.
        return false;
    }
    return false;
}

double MatchReplay::NextDue() const {
    if (state_ != State::Playing || next_ >= record_.actions.size()) return std::numeric_limits<double>::infinity();
    // Time the match stood held (a panel over the board) does not count.
    double held = MatchPause::Current() ? MatchPause::Current()->HeldSeconds() : 0;
    // With start_ 2, t 5, lag_ 0.5 and 3 seconds held, the line is due at 10.5.
    return start_ + record_.actions[next_].t + lag_ + held;
}

void MatchReplay::Stop(const MatchRecord::Action* a, const std::string& why) {
    state_ = State::DoesNotFit;
    message_ = a ? "line " + std::to_string(a->line) + " does not fit the match: " + why + "\n  " + a->text : why;
}

void MatchReplay::Advance() {
    auto* game = OfflineGameplay::instance;
    if (!game || state_ != State::Playing) return;
    if (MatchPause::Current() && MatchPause::Current()->IsHeld()) return;
    double now = engine::Time::time;
    // Several due lines can be applied in one frame. The first one that is early or not ready ends
    // the pass, so lines never overtake each other.
    while (next_ < record_.actions.size()) {
        const auto& a = record_.actions[next_];
        double due = NextDue();
        // Times read back from the record may round a hair past the frame they came from.
        if (now < due - 1e-6) {
            gameObject()->engine().RequestWakeAt(due);
            return;
        }
        if (game->gameover) return Stop(&a, "the match is already over");
        std::string why;
        if (!TryApply(*game, a, why)) {
            // A reason is final, so the replay stops at once. Without one, the line is retried
            // until kPatience has passed since its due time.
            if (!why.empty()) return Stop(&a, why);
            if (now > due + kPatience) return Stop(&a, "the board never came to it");
            // Not ready yet: look again next frame, and at the latest when patience ends.
            gameObject()->engine().RequestWakeAt(due + kPatience + 1e-3);
            return;
        }
        // A first turn is only checked, after the board gave it; inputs set the pace.
        if (a.kind != Kind::Turn) lag_ = std::max(lag_, now - (due - lag_));
        ++next_;
    }
    CheckEnd(*game);
}

void MatchReplay::CheckEnd(OfflineGameplay& game) {
    if (!record_.ranking) {
        state_ = State::Done;
        message_ = "the record ends here, before the match did";
        return;
    }
    // The last action may still be playing out on the board, so a match that is still running is
    // not a mismatch straight away.
    if (!game.gameover) {
        double patience = start_ + (record_.actions.empty() ? 0 : record_.actions.back().t) + lag_ + kPatience;
        if (engine::Time::time > patience) Stop(nullptr, "the record's last line is played, but the match does not end");
        gameObject()->engine().RequestWakeAt(patience + 1e-3);
        return;
    }
    std::vector<MatchRecord::Placed> ranking;
    // ShowWonUI fills _playersWonList with all seats, stopped ones included. They are skipped here
    // as they are in the ranking it shows.
    for (const auto* seat : game._playersWonList)
        if (!seat->stopTheGamePlay)
            ranking.push_back({seat->GetUserId(), seat->myPlayer, seat->GetPlayerUiInfo()->PlayerScore});
    // Records made before equal scores kept the shared seat order list them in
    // another order: only the order among equal scores may differ.
    auto recorded = *record_.ranking;
    auto tiesByUserId = [](const MatchRecord::Placed& a, const MatchRecord::Placed& b) {
        return a.points != b.points ? a.points > b.points : a.userId < b.userId;
    };
    std::stable_sort(ranking.begin(), ranking.end(), tiesByUserId);
    std::stable_sort(recorded.begin(), recorded.end(), tiesByUserId);
    // Sizes are compared first so that the loop cannot index past the shorter list.
    bool same = ranking.size() == recorded.size();
    for (std::size_t i = 0; same && i < ranking.size(); ++i)
        same = ranking[i].userId == recorded[i].userId && ranking[i].points == recorded[i].points;
    if (!same) return Stop(nullptr, "the match ends with another ranking than the record's");
    state_ = State::Done;
    message_ = "the match ends with the recorded ranking";
}

bool MatchReplay::TryApply(OfflineGameplay& game, const MatchRecord::Action& a, std::string& why) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    OfflinePlayerController* current = game.GetCurrentPlayer();
    if (a.kind == Kind::Names) return true;  // the seats take them when they draw their names
    if (a.kind == Kind::Turn) {
        // The first turn is the master's to give; the board gives it itself.
        if (!current) return false;
        // Online the relay drew it, and the record is all that knows whom to.
        if (Refereed() && current->GetUserId() != a.turn) game.EnablePlayerBasedOnIndex(a.turn);
        current = game.GetCurrentPlayer();
        if (!current || current->GetUserId() != a.turn)
            why = "the first turn went to " + (current ? current->GetUserId() : std::string("nobody"));
        return why.empty();
    }
    if (a.seat < 0 || a.seat >= static_cast<int>(seats.size())) {
        why = "the match has no seat " + std::to_string(a.seat);
        return false;
    }
    if (a.kind == Kind::Left) {
        game.OnPlayerLeftRoom(seats[static_cast<std::size_t>(a.seat)]->GetUserId());
        return true;
    }
    OfflinePlayerController* seat = seats[static_cast<std::size_t>(a.seat)];
    if (!current) return false;
    bool waiting = WaitsForInput(*current);
    if (current != seat) {
        if (waiting) why = "the turn is " + current->myPlayer + "'s";
        return false;
    }
    switch (a.kind) {
        case Kind::Dice:
            if (!seat->_awaitingRoll || seat->_turnEnding) {
                if (Choosing(*seat)) why = seat->myPlayer + " has a value to move and cannot roll";
                return false;
            }
            game.onDiceRotateCallback(a.value, seat);
            return true;
        case Kind::Pawn: {
            if (!Choosing(*seat)) {
                if (seat->_awaitingRoll) why = seat->myPlayer + " has not rolled";
                return false;
            }
            PawnController* pawn = seat->pawns[static_cast<std::size_t>(a.pawn)];
            bool movable = std::find(seat->_moveablePawn.begin(), seat->_moveablePawn.end(), pawn) !=
                               seat->_moveablePawn.end() &&
                           std::find(pawn->_availableMoveForThisPawn.begin(), pawn->_availableMoveForThisPawn.end(),
                                     a.value) != pawn->_availableMoveForThisPawn.end();
            if (!movable) {
                why = "pawn " + std::to_string(a.pawn) + " of " + seat->myPlayer + " cannot move " +
                      std::to_string(a.value);
                return false;
            }
            game.onPawnClickedCallback(a.pawn, a.value, seat);
            return true;
        }
        case Kind::Timeout: {
            if (!waiting) return false;
            // As the seat's own countdown does when it runs out.
            seat->GetPlayerUiInfo()->RestartTimer();
            engine::room::Table content{{"PlayerTurn", a.seat}};
            engine::room::RoomClient::Instance().RaiseEvent(ToInt(GameplayValues::TurnSwitch), content);
            game.OnEventCallback(ToInt(GameplayValues::TurnSwitch), content, 0);
            return true;
        }
        default: return false;
    }
}

}  // namespace crossrace
