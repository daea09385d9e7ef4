#include "turn/BotController.h"

#include "match/OfflineGameplay.h"
#include "rules/Computer.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "turn/BoardModel.h"
#include "turn/EngineDraws.h"
#include "turn/HardBot.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

BotController& BotController::Instance() {
    static BotController instance;
    return instance;
}

int BotController::SteeredFace(const OfflinePlayerController& seat) {
    const OfflineGameplay* game = OfflineGameplay::instance;
    int me = game ? game->SharedIndexOf(&seat) : -1;
    if (me < 0) return 0;
    rules::Match board = BoardModel::Of(*game);
    // The roll is the seat's, whoever the scene says holds the turn.
    board.SetTurn(me, rules::Phase::AwaitRoll);
    int divisor = GameManager::Instance().BotWinLogic;
    // The remainder needs a positive divisor; without one nothing is steered.
    if (divisor < 1) CustomLogger::ShowErrorLog("BotWinLogic must be at least 1");
    EngineDraws draws;
    return rules::SteeredFace(board, draws, divisor);
}

PawnController* BotController::ChoosePawn(const OfflinePlayerController& seat) {
    const OfflineGameplay* game = OfflineGameplay::instance;
    int value = seat._movesInTheList;
    int me = game ? game->SharedIndexOf(&seat) : -1;
    if (seat._moveablePawn.empty() || me < 0 || value < 1) return nullptr;
    if (seat.botStrength == BotStrength::Hard) return HardBot::Choose(seat, *game);
    rules::Match board = BoardModel::Of(*game);
    board.SetTurn(me, rules::Phase::AwaitChoice, value);
    EngineDraws draws;
    int pawn = seat.botStrength == BotStrength::Easy ? rules::EasyChoice(board, draws, value)
                                                     : rules::NormalChoice(board, draws, value);
    auto index = static_cast<std::size_t>(pawn);
    return pawn >= 0 && index < seat.pawns.size() ? seat.pawns[index] : nullptr;
}

}  // namespace crossrace
