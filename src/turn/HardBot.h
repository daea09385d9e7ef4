#pragma once

#include "rules/HardComputer.h"

namespace crossrace {

class OfflinePlayerController;
class OfflineGameplay;
class PawnController;

// The Hard computer player of the board scene: the rules core's choice
// (rules::HardChoice) made on the scene's board.
class HardBot {
public:
    using Weights = rules::HardWeights;
    // The weights the scene's Hard computer plays with (tuned by the strength bench).
    static Weights& Tuning();

    // The pawn to move the held value with, or nullptr when none can.
    static PawnController* Choose(const OfflinePlayerController& seat, const OfflineGameplay& game);
};

}  // namespace crossrace
