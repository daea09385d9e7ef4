#pragma once

#include <array>

#include "rules/Match.h"
#include "rules/Types.h"

namespace crossrace::rules {

// The Hard computer: no draws. It tries each legal pawn and weighs what the
// move scores, the extra roll, the opponent sent back and, one roll ahead,
// each opponent's likely answer and its own next roll.
struct HardWeights {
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
int HardChoice(const Match& match, const HardWeights& weights = {}, int value = -1, int divisor = kSteerDivisor);
// The Hard computer's score of moving this pawn of `seat` by `value` (higher is better).
double HardScore(const Match& match, int seat, int pawn, int value, const HardWeights& weights = {},
                 int divisor = kSteerDivisor);
// Chance of each value 1-6 (index 0 unused) on a seat's next roll, as its player rolls.
std::array<double, 7> RollOdds(const Match& match, int seat, int divisor = kSteerDivisor);

}  // namespace crossrace::rules
