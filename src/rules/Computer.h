#pragma once

#include <array>

#include "rules/HardComputer.h"
#include "rules/Match.h"
#include "rules/Types.h"

// The computer players, for the seat holding the turn. Each takes its draws in
// the order the game takes them from its own source, so a seeded match plays
// the same with either.
namespace crossrace::rules {

// The roll of the seat holding the turn. The Normal computer draws [0, 3000);
// on a multiple of the divisor it lists every distance 1-6 at which one of its
// pawns (from the base: from just before the start cell) finds a lone opponent
// outside a protected cell, once per pawn, and draws one of them; otherwise
// (and for every other player) a fair roll, Range(1, 7).
int SteeredRoll(const Match& match, Draws& draws, int divisor = kSteerDivisor);

// The Easy computer: any legal pawn, one draw even when only one can move.
// -1 when none can move the held value.
int EasyChoice(const Match& match, Draws& draws);
// The Normal computer: the legal pawn with the best landing value; a draw
// only among two or more equals.
int NormalChoice(const Match& match, Draws& draws);

// The choice of the seat's own strength (Easy, Normal or Hard); -1 for a person
// or when no pawn can move.
int ComputerChoice(const Match& match, Draws& draws, const HardWeights& weights = {});

}  // namespace crossrace::rules
