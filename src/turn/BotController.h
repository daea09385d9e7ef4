#pragma once

#include <vector>

namespace crossrace::rules {
class Match;
}

namespace crossrace {

class OfflinePlayerController;
class PawnController;

// A computer seat's decisions, asked of the rules core on the board as the
// scene shows it, with the game's seeded draws. No state; one instance for
// the process.
class BotController {
public:
    static BotController& Instance();

    // Always gives a new list in availableMoves: the distances (1-6) at which
    // a pawn of the seat could kill, or nothing when this roll is not steered.
    bool CalculateBotAndSendMove(const std::vector<PawnController*>& pawns, std::vector<int>& availableMoves);

    // The pawn the seat's computer (Easy, Normal or Hard) moves its held
    // value with; nullptr when none can move.
    // `board`: the scene's board as the caller already has it.
    PawnController* ChoosePawn(const OfflinePlayerController& seat, const rules::Match* board = nullptr);

private:
    BotController() = default;
};

}  // namespace crossrace
