#pragma once

#include <vector>

namespace crossrace {

class OfflinePlayerController;
class PawnController;

// Steers some of a computer seat's rolls towards a value that lets one of its
// pawns send a lone opponent home. No state; one instance for the process.
class BotController {
public:
    static BotController& Instance();

    // Always gives a new list in availableMoves: the distances (1-6) at which
    // a pawn could kill, or nothing when this roll is not steered.
    bool CalculateBotAndSendMove(const std::vector<PawnController*>& pawns, std::vector<int>& availableMoves);

    // The pawn an Easy (any movable one) or Hard computer moves the seat's
    // held value with; nullptr when none can move.
    PawnController* ChoosePawn(const OfflinePlayerController& seat);

private:
    BotController() = default;
};

}  // namespace crossrace
