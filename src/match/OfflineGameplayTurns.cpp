#include "match/OfflineGameplay.h"
#include "match/OfflineGameplayShared.h"

#include <algorithm>
#include <charconv>

#include "board/PawnController.h"
#include "hud/ErrorPanelController.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/RematchController.h"
#include "hud/WonUIController.h"
#include "match/BoardDigest.h"
#include "match/MatchCatchUp.h"
#include "match/MatchRecorder.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/BoardModel.h"
#include "turn/OfflinePlayerController.h"

// The turn cycle: dice, pawn choices and the actions other devices send.
namespace crossrace {

using engine::room::RoomClient;
using engine::room::Table;
using namespace offline_gameplay;

namespace {
std::string SeatDescription(std::size_t keys) { return std::to_string(keys) + " keys"; }

// Actions another device sent that this board has not applied yet. A sender
// stays at most a move or so ahead, so a long queue is a flood.
constexpr std::size_t kMaxHeldBack = 256;
}  // namespace

// ---- The turn cycle -------------------------------------------------------------

int OfflineGameplay::SharedIndexOf(const OfflinePlayerController* seat) const {
    auto it = std::find(orderedOfflinePlayerControllers.begin(), orderedOfflinePlayerControllers.end(), seat);
    return it == orderedOfflinePlayerControllers.end() ? -1 : static_cast<int>(it - orderedOfflinePlayerControllers.begin());
}

void OfflineGameplay::OnDiceRotate(int value, OfflinePlayerController* offlinePlayerController) {
    auto& room = RoomClient::Instance();
    int index = SharedIndexOf(offlinePlayerController);
    if (_refereed) {
        // The relay draws the value; it comes back to every device alike.
        CustomLogger::ShowLog([&] { return "Asking the relay for a roll of seat " + std::to_string(index); });
        offlinePlayerController->DisableDiceInteraction();
        room.RaiseEvent(ToInt(GameplayValues::DiceRotate), Table{{"PlayerIndex", index}});
        return;
    }
    CustomLogger::ShowLog([&] { return "Sending Dice Value  " + std::to_string(value); });
    // A content is made only for whom it goes to; applied here, the values go
    // straight to the same checks a received roll passes.
    if (room.SendsEvents())
        room.RaiseEvent(ToInt(GameplayValues::DiceRotate), Table{{"DiceValue", value}, {"PlayerIndex", index}});
    ApplyDiceRotate(index, value, 2);
}

void OfflineGameplay::OnPawnClicked(int pawnIndex, int moveValue, OfflinePlayerController* offlinePlayerController) {
    auto& room = RoomClient::Instance();
    int index = SharedIndexOf(offlinePlayerController);
    if (_refereed) {
        // Moved when the relay has checked it and sent it back; until then
        // nothing of this seat can be chosen a second time.
        CustomLogger::ShowLog([&] { return "Asking the relay to move pawn " + std::to_string(pawnIndex); });
        for (auto* pawn : offlinePlayerController->pawns) pawn->SetHighLight(false);
        room.RaiseEvent(ToInt(GameplayValues::PawnClick),
                        Table{{"PlayerIndex", index}, {"ClickedPawn", pawnIndex}, {"MoveValue", moveValue}});
        return;
    }
    if (room.SendsEvents())
        room.RaiseEvent(ToInt(GameplayValues::PawnClick),
                        Table{{"PlayerIndex", index}, {"ClickedPawn", pawnIndex}, {"MoveValue", moveValue}});
    ApplyPawnClick(index, pawnIndex, moveValue, 3);
}

OfflinePlayerController* OfflineGameplay::SeatAt(std::optional<std::int32_t> i) const {
    if (!i || *i < 0 || *i >= static_cast<int>(orderedOfflinePlayerControllers.size())) return nullptr;
    return orderedOfflinePlayerControllers[static_cast<std::size_t>(*i)];
}

void OfflineGameplay::OnEventCallback(int code, const std::optional<Table>& content, int) {
    if (!content) return;
    using engine::room::GetInt;
    using engine::room::GetText;
    switch (code) {
        case ToInt(GameplayValues::SetTurn): {
            if (auto turn = GetText(*content, "turn")) {
                MatchRecorder::AppliedTurn(*this, *turn);
                EnablePlayerBasedOnIndex(*turn);
            }
            break;
        }
        case ToInt(GameplayValues::PawnClick):
            ApplyPawnClick(GetInt(*content, "PlayerIndex"), GetInt(*content, "ClickedPawn"),
                           GetInt(*content, "MoveValue"), content->size());
            break;
        case ToInt(GameplayValues::DiceRotate):
            ApplyDiceRotate(GetInt(*content, "PlayerIndex"), GetInt(*content, "DiceValue"), content->size());
            break;
        case ToInt(GameplayValues::TurnSwitch): {
            auto index = GetInt(*content, "PlayerTurn");
            if (!index) return;
            auto* seat = SeatAt(index);
            if (seat && seat == _currentPlayerTurn && !seat->_turnEnding) {
                MatchRecorder::AppliedTimeout(*this, *index);
                seat->ResetAllAndCompleteTheMove();
            } else {
                CustomLogger::ShowErrorLog("Some Wrong Index is Coming while Switching the Turn and the Index is " +
                                           std::to_string(*index));
            }
            break;
        }
        default: break;
    }
}

void OfflineGameplay::ApplyPawnClick(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> pawn,
                                     std::optional<std::int32_t> value, std::size_t keys) {
    auto* seat = SeatAt(seatIndex);
    if (!seat || !pawn || !value || *pawn < 0 || *pawn >= static_cast<int>(seat->pawns.size()) || *value < 1 ||
        *value > 6) {
        CustomLogger::ShowErrorLog("A pawn choice that names no pawn or move was dropped: " + SeatDescription(keys));
        return;
    }
    MatchRecorder::AppliedPawn(*this, *seatIndex, *pawn, *value);
    seat->pawns[static_cast<std::size_t>(*pawn)]->OnPawnClicked(*value);
}

void OfflineGameplay::ApplyDiceRotate(std::optional<std::int32_t> seatIndex, std::optional<std::int32_t> value,
                                      std::size_t keys) {
    auto* seat = SeatAt(seatIndex);
    if (!seat || !value || *value < 1 || *value > 6 || !_currentPlayerTurn) {
        CustomLogger::ShowErrorLog("A dice value that names no seat or face was dropped: " + SeatDescription(keys));
        return;
    }
    // Only the seat holding the turn rolls; a value for another seat
    // would be played by the wrong one.
    if (seat != _currentPlayerTurn) {
        CustomLogger::ShowErrorLog("A dice value for seat " + std::to_string(SharedIndexOf(seat)) +
                                   " was refused: seat " + std::to_string(_currentPlayerTurnIndex) +
                                   " holds the turn");
        return;
    }
    MatchRecorder::AppliedDice(*this, *value);
    if (_refereed) {
        // A computer seat's roll is the relay's core steering it in this position.
        std::optional<rules::Match> position;
        if (seat->isBot) {
            position = BoardNow();
            position->SetStrength(*seatIndex, rules::Strength::Normal);
        }
        _dice.Saw(*seatIndex, *value, std::move(position));
        onRollApplied(*value, seat);
    }
    seat->StartCoroutine(seat->I_OnDiceClicked(*value));
}

// ---- Actions from other devices ---------------------------------------------------

void OfflineGameplay::OnEventReceived(const engine::room::EventData& event) {
    if (_received.size() >= kMaxHeldBack) {
        CustomLogger::ShowErrorLog("An event from actor " + std::to_string(event.sender) +
                                   " was dropped: too many are waiting to be applied");
        return;
    }
    _received.push_back({false, false, event, {}, std::nullopt});
    ApplyReceived();
}

void OfflineGameplay::OnPlayerLeftReceived(const std::string& userId) {
    // A departure keeps its place among the events: whatever the player did
    // before leaving is applied first, on every device alike.
    _received.push_back({true, false, {}, userId, std::nullopt});
    ApplyReceived();
}

void OfflineGameplay::OnMatchEndReceived(const engine::room::MatchEnd& end) {
    if (!_refereed) return;
    // After whatever came before it, as every other match event.
    _received.push_back({false, false, {}, {}, end});
    ApplyReceived();
}

bool OfflineGameplay::BoardIsBusy() const {
    auto* turn = _currentPlayerTurn;
    return turn && (turn->_turnEnding || turn->IsBusy());
}

// The relay moves on when its own model of the match has, so its next action
// may reach a device that is still finishing the previous: a roll settling, a
// pawn walking, a turn being handed on. Each action waits until this board
// stands where the relay's stood, which is a point every device reaches the
// same way.
bool OfflineGameplay::ReadyFor(const Received& r) const {
    // What comes before the seats are set (a first turn given at once by a
    // master that loaded the board sooner) waits for them.
    if (!_seated) return false;
    // Caught up at once, each leaves nothing under way behind it.
    if (gameover || r.caughtUp) return true;
    if (r.end) return !BoardIsBusy();
    if (r.departure) {
        for (auto* seat : OfflinePlayerControllers)
            if (seat->GetUserId() == r.userId && seat->IsBusy()) return false;
        return !BoardIsBusy();
    }
    switch (r.event.code) {
        case ToInt(GameplayValues::PawnClick): {
            // The choice goes with a roll of that seat, which must be applied first.
            auto index = r.event.content ? engine::room::GetInt(*r.event.content, "PlayerIndex") : std::nullopt;
            if (index && *index >= 0 && *index < static_cast<int>(orderedOfflinePlayerControllers.size()))
                return !orderedOfflinePlayerControllers[static_cast<std::size_t>(*index)]->IsBusy();
            return true;
        }
        case ToInt(GameplayValues::DiceRotate):
        case ToInt(GameplayValues::TurnSwitch): return !BoardIsBusy();
        default: return true;
    }
}

void OfflineGameplay::ApplyReceived() {
    while (!_received.empty() && ReadyFor(_received.front())) {
        Received r = std::move(_received.front());
        _received.pop_front();
        if (r.caughtUp)
            MatchCatchUp::Run([&] { ApplyOne(r); });
        else
            ApplyOne(r);
    }
}

void OfflineGameplay::OnSeatMoveCompleted(OfflinePlayerController*) {
    ++_movesCompleted;
    // Worked out only for those who take it: a listener or the log.
    if (!onBoardDigest && engine::Log::Quiet()) return;
    std::string digest = BoardDigest::Hash(*this);
    CustomLogger::ShowLog("Board digest " + std::to_string(_movesCompleted) + " " + digest);
    onBoardDigest(_movesCompleted, digest);
}

void OfflineGameplay::OnTurnCompleted() {
    if (!_startTimer) return;
    PutAwayEveryDice(OfflinePlayerControllers);
    if (rules::Rules::GoesOn(SeatsStillPlaying(), MatchClockRanOut())) {
        // The same seats as the shared order: their dice are put away already.
        PassTurn(false);
    } else if (!gameover) {
        ShowWonUI();
    }
}

void OfflineGameplay::SwitchTurn() { PassTurn(true); }

void OfflineGameplay::PassTurn(bool putAwayDice) {
    auto n = static_cast<int>(orderedOfflinePlayerControllers.size());
    if (n == 0) return;
    // At most one round: the caller makes sure somebody can still play.
    for (int tries = 0; tries < n; ++tries) {
        _currentPlayerTurnIndex = (_currentPlayerTurnIndex + 1) % n;
        auto* seat = orderedOfflinePlayerControllers[static_cast<std::size_t>(_currentPlayerTurnIndex)];
        if (seat->canPlayTheGame) {
            if (putAwayDice) PutAwayEveryDice(orderedOfflinePlayerControllers);
            GiveTurnTo(seat->GetUserId());
            return;
        }
    }
}

engine::Routine OfflineGameplay::skip() {
    if (skipbox) skipbox->SetActive(true);
    co_await engine::WaitForSeconds(1.5);
    if (skipbox) skipbox->SetActive(false);
}

engine::Routine OfflineGameplay::home() {
    if (homebox) homebox->SetActive(true);
    co_await engine::WaitForSeconds(1.5);
    if (homebox) homebox->SetActive(false);
}

void OfflineGameplay::skip_() {
    if (!MatchCatchUp::Active()) StartCoroutine(skip());
}

void OfflineGameplay::home_() {
    if (!MatchCatchUp::Active()) StartCoroutine(home());
}

}  // namespace crossrace
