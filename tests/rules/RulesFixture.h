#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "rules/Match.h"

namespace rules_test {

namespace rules = crossrace::rules;

// Hands out the values a test scripts and records each range asked for, so a
// test sees the computer players' draws in their order.
struct ScriptedDraws final : rules::Draws {
    std::deque<int> values;
    std::vector<std::pair<int, int>> asked;
    int Range(int minInclusive, int maxExclusive) override {
        asked.emplace_back(minInclusive, maxExclusive);
        if (values.empty()) {
            ADD_FAILURE() << "a draw in [" << minInclusive << ", " << maxExclusive << ") nobody scripted";
            return minInclusive;
        }
        int v = values.front();
        values.pop_front();
        return v;
    }
};

// The step of a seat's path that lies on this shared-track cell.
inline int StepOn(const rules::Match& m, int seat, int trackCell) {
    int start = rules::Board::StartCell(m.GetBoard().PositionOf(seat));
    return (trackCell - start + rules::kTrackCells) % rules::kTrackCells;
}

// Puts `seat`'s pawn on the cell that `other`'s path reaches at `otherStep`.
inline void PlaceOnCellOf(rules::Match& m, int seat, int pawn, int other, int otherStep) {
    int step = StepOn(m, seat, m.GetBoard().TrackCell(other, otherStep));
    EXPECT_LE(step, rules::kLastTrackStep) << "seat " << seat << " cannot stand on that cell";
    m.Place(seat, pawn, step);
}

inline rules::Match Started(rules::Mode mode, int seats, int firstTurn = 0) {
    rules::Match m(mode, seats, 0);
    m.GiveFirstTurn(firstTurn);
    return m;
}

}  // namespace rules_test
