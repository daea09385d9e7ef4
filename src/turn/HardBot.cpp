#include "turn/HardBot.h"

#include "match/OfflineGameplay.h"
#include "state/GameManager.h"
#include "turn/BoardModel.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

// Built on the first call and shared from then on: a change made through the reference affects
// later calls to Choose.
HardBot::Weights& HardBot::Tuning() {
    static Weights weights;
    return weights;
}

PawnController* HardBot::Choose(const OfflinePlayerController& seat, const OfflineGameplay& game) {
    int value = seat._movesInTheList;
    int me = game.SharedIndexOf(&seat);
    if (me < 0 || value < 1) return nullptr;
    rules::Match board = game.BoardNow();
    // The choice is the seat's, whoever the scene says holds the turn.
    board.SetTurn(me, rules::Phase::AwaitChoice, value);
    int pawn = rules::HardChoice(board, Tuning(), value, GameManager::Instance().BotWinLogic);
    auto index = static_cast<std::size_t>(pawn);
    if (pawn >= 0 && index < seat.pawns.size()) return seat.pawns[index];
    return seat._moveablePawn.empty() ? nullptr : seat._moveablePawn.front();
}

}  // namespace crossrace
