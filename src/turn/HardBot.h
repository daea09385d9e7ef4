#pragma once

#include "turn/BoardModel.h"

namespace crossrace {

class OfflineGameplay;
class OfflinePlayerController;
class PawnController;

// The Hard computer player. It rolls fair dice and plays for points, the
// game's own ranking: it tries each movable pawn on a model of the board and
// weighs what the move scores, the extra roll it earns, the opponent it sends
// back, and then, one roll ahead, what each opponent's next roll is likely to
// do to its lone pawns (1-6 cells behind, 7-12 with a six first, and the Normal
// computer's leaning rolls) and what its own next roll could use.
class HardBot {
public:
    struct Weights {
        double enter = 40;          // a pawn brought out of the base: more pawns to choose from
        double extraRoll = 6;       // a kill or a pawn home rolls again
        double sendBack = 3;        // per step of an opponent's pawn sent back
        double sendBackBase = 25;
        double hit = 0.5;           // per step of own pawn lost, times its chance
        double hitBase = 5;
        double mobility = 15;       // share of next roll values some pawn can use
        double nextKill = 2;        // chances to send a pawn back on the next roll
        double homeStretch = 0.15;  // per step of progress inside the home column
    };
    static Weights& Tuning();

    // The pawn to move the held value with, or nullptr when none can.
    static PawnController* Choose(const OfflinePlayerController& seat, const OfflineGameplay& game);

    // The score of moving this pawn by this value, on the model (higher is better).
    static double Score(const BoardModel& board, int seat, int pawn, int value, const Weights& w);

private:
    static double Position(const BoardModel& board, int seat, const Weights& w);
    static double ThreatFrom(const BoardModel& board, int seat, int opponent, const Weights& w);
};

}  // namespace crossrace
