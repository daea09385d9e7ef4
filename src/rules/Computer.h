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
// The list SteeredRoll draws from, with the draws it takes before that: the
// [0, 3000) draw for a Normal computer, none for anyone else. Empty when the
// roll is a fair one.
FaceList SteeringFaces(const Match& match, Draws& draws, int divisor = kSteerDivisor);
// SteeringFaces in its two steps, for a caller that looks at the board only
// when it must: the Normal computer's [0, 3000) draw, whether it steers; and
// the list itself, for a seat.
bool SteersRoll(Draws& draws, int divisor = kSteerDivisor);
FaceList LoneOpponentFaces(const Match& match, int seat);

// The choices below are for the seat holding the turn and the held value (or
// `value` when given, e.g. to learn what a forced move would have drawn);
// -1 when no pawn can move it.
//
// The Easy computer: any legal pawn, one draw even when only one can move
// (the game draws it for a forced move too).
int EasyChoice(const Match& match, Draws& draws, int value = -1);
// The Normal computer: the legal pawn with the best landing value; a draw
// only among two or more equals.
int NormalChoice(const Match& match, Draws& draws, int value = -1);

// The choice of the seat's own strength (Easy, Normal or Hard); -1 for a person
// or when no pawn can move.
int ComputerChoice(const Match& match, Draws& draws, const HardWeights& weights = {}, int value = -1);

}  // namespace crossrace::rules
