#include "turn/BotController.h"

#include <optional>

#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "rules/Computer.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "turn/EngineDraws.h"
#include "turn/HardBot.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

BotController& BotController::Instance() {
    static BotController instance;
    return instance;
}

bool BotController::CalculateBotAndSendMove(const std::vector<PawnController*>& pawns,
                                            std::vector<int>& availableMoves) {
    availableMoves.clear();  // a new list; the caller's room is kept
    const OfflineGameplay* game = OfflineGameplay::instance;
    const OfflinePlayerController* seat = pawns.empty() ? nullptr : pawns.front()->_offlinePlayerController;
    int me = game ? game->SharedIndexOf(seat) : -1;
    // Only the Normal computer steers (rules::SteeringFaces, in its two steps).
    if (me < 0 || !seat->isBot || seat->botStrength != BotStrength::Normal) return true;
    int divisor = GameManager::Instance().BotWinLogic;
    // The remainder needs a positive divisor; without one nothing is steered.
    if (divisor < 1) CustomLogger::ShowErrorLog("BotWinLogic must be at least 1");
    EngineDraws draws;
    // The board is looked at only for a roll the draw steers.
    if (!rules::SteersRoll(draws, divisor)) return true;
    // The roll is the seat's, whoever the scene says holds the turn.
    rules::FaceList faces = rules::LoneOpponentFaces(game->BoardNow(), me);
    for (int i = 0; i < faces.count; ++i) availableMoves.push_back(faces[i]);
    return true;
}

PawnController* BotController::ChoosePawn(const OfflinePlayerController& seat, const rules::Match* seen) {
    const OfflineGameplay* game = OfflineGameplay::instance;
    int value = seat._movesInTheList;
    int me = game ? game->SharedIndexOf(&seat) : -1;
    if (seat._moveablePawn.empty() || me < 0 || value < 1) return nullptr;
    if (seat.botStrength == BotStrength::Hard) return HardBot::Choose(seat, *game);
    const rules::Match& now = seen ? *seen : game->BoardNow();
    // The choice is the seat's, of the value it holds, whoever the scene says
    // holds the turn; a copy only when the board says otherwise.
    std::optional<rules::Match> other;
    if (now.Turn() != me || now.GetPhase() != rules::Phase::AwaitChoice || now.Held() != value) {
        other = now;
        other->SetTurn(me, rules::Phase::AwaitChoice, value);
    }
    const rules::Match& board = other ? *other : now;
    EngineDraws draws;
    int pawn = seat.botStrength == BotStrength::Easy ? rules::EasyChoice(board, draws, value)
                                                     : rules::NormalChoice(board, draws, value);
    auto index = static_cast<std::size_t>(pawn);
    return pawn >= 0 && index < seat.pawns.size() ? seat.pawns[index] : nullptr;
}

}  // namespace crossrace
