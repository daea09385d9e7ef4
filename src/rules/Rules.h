#pragma once

#include "rules/Types.h"

namespace crossrace::rules {

// Each rule once, as a plain decision on plain facts: the core's Match plays
// by these, and the board scene asks the same questions of them.
class Rules {
public:
    // A pawn on `step` (kInBase in the base) can move `value`: out of the
    // base only on a six, and never past its home.
    static bool CanMove(int step, int value, int homeStep = kHomeStep) {
        if (value < 1 || value > 6) return false;
        return step < 0 ? value == 6 : step + value <= homeStep;
    }
    // The step it lands on, and the cells it walks (its points): leaving the
    // base puts it on its start cell and walks none.
    static int Landing(int step, int value) { return step < 0 ? 0 : step + value; }
    static int Walked(int step, int value) { return step < 0 ? 0 : value; }
    // A move's points: the cells walked, and the bonus on arriving home.
    static int Points(int step, int value) {
        return Walked(step, value) + (Landing(step, value) == kHomeStep ? kHomeBonus : 0);
    }

    // Landing sends a pawn back when the cell is not protected and exactly
    // one pawn stands on it, of another seat.
    static bool SendsBack(bool protectedCell, int pawnsOnCell, bool thatPawnIsAnotherSeats) {
        return !protectedCell && pawnsOnCell == 1 && thatPawnIsAnotherSeats;
    }
    // The Normal computer's value of a landing: the first that applies.
    static int LandingValue(bool protectedCell, bool loneOpponent, bool ownHomeNotYetReached) {
        if (protectedCell) return kLandProtected;
        if (loneOpponent) return kLandKill;
        if (ownHomeNotYetReached) return kLandHome;
        return kLandEmpty;
    }

    // A roll's six count: the third six in a row is void (the count starts
    // again); a six otherwise counts and earns another roll.
    struct Six {
        int sixes;
        bool isVoid;
        bool extraRoll;
    };
    static Six OnRoll(int sixes, int value) {
        if (value != 6) return {sixes, false, false};
        if (sixes == 2) return {0, true, false};
        return {sixes + 1, false, true};
    }
    // A kill and an arrival home each earn another roll and take one off the count.
    static int AfterKillOrArrival(int sixes) { return sixes > 0 ? sixes - 1 : 0; }

    // Pawns home that finish a seat; Terminate has no finish (0).
    static int PawnsToFinish(Mode mode) {
        return mode == Mode::Terminate ? 0 : mode == Mode::Raid ? 2 : kPawns;
    }
    static bool Finished(Mode mode, int pawnsHome) {
        int need = PawnsToFinish(mode);
        return need > 0 && pawnsHome >= need;
    }
    // Whether this many finishers decide the match at once; three seats
    // never are, they play on until one is left.
    static bool FinishDecides(Mode mode, int seatCount, int finishers) {
        if (seatCount != 2 && seatCount != 4) return false;
        return mode == Mode::TeamBattle || finishers >= 2;
    }
    // The match goes on while two seats play (and Terminate's clock runs).
    static bool GoesOn(int seatsPlaying, bool clockRanOut) { return seatsPlaying > 1 && !clockRanOut; }
    static bool OutOfTurns(int missed) { return missed >= kMissedTurnsAllowed; }

    // Ranking order: who stayed before who left, then more points first;
    // equals keep the shared order (the caller's sort is stable).
    static bool RanksBefore(bool aLeft, int aPoints, bool bLeft, int bPoints) {
        if (aLeft != bLeft) return bLeft;
        return aPoints > bPoints;
    }
};

}  // namespace crossrace::rules
