#include "turn/BotController.h"

#include "board/CellManager.h"
#include "board/PawnController.h"
#include "platform/core/Random.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "match/OfflineGameplay.h"
#include "turn/HardBot.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

namespace {
// GetCellPoint's kill case alone: a lone opponent on a square that is not
// protected. The roll only asks for that, so the rest of the scoring is left.
bool CanKillOn(const CellManager& cell, const PawnController& pawn) {
    const auto& on = cell._pawnInTheCell;
    return !on.empty() && rules::Rules::SendsBack(cell.isProtectedPlace, static_cast<int>(on.size()),
                                                  on[0]->playerIndex != pawn.playerIndex);
}
}  // namespace

BotController& BotController::Instance() {
    static BotController instance;
    return instance;
}

bool BotController::CalculateBotAndSendMove(const std::vector<PawnController*>& pawns,
                                            std::vector<int>& availableMoves) {
    availableMoves.clear();  // a new list; the caller's room is kept
    int r = engine::Random::Range(0, 3000);
    int divisor = GameManager::Instance().BotWinLogic;
    if (divisor < 1) {
        // The remainder needs a positive divisor; without one nothing is steered.
        CustomLogger::ShowErrorLog("BotWinLogic must be at least 1");
        return true;
    }
    if (r % divisor != 0) return true;
    for (PawnController* pawn : pawns) {
        int c = pawn->GetCurrentIndex();
        const auto& path = pawn->Path();
        for (int k = 1; k <= 6; ++k) {
            int target = c + k;
            if (target >= static_cast<int>(path.size())) break;
            if (CanKillOn(*path[target], *pawn)) availableMoves.push_back(k);
        }
    }
    return true;
}

PawnController* BotController::ChoosePawn(const OfflinePlayerController& seat) {
    const auto& movable = seat._moveablePawn;
    if (movable.empty()) return nullptr;
    if (seat.botStrength == BotStrength::Hard && OfflineGameplay::instance)
        return HardBot::Choose(seat, *OfflineGameplay::instance);
    return movable[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(movable.size())))];
}

}  // namespace crossrace
