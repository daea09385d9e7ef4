#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scenes/BoardGeometry.h"

using namespace crossrace::scenes::board;

namespace {
bool InsideCross(GridPos p) {
    bool armRows = p.row >= 6 && p.row <= 8;
    bool armCols = p.col >= 6 && p.col <= 8;
    return p.row >= 0 && p.row < kGrid && p.col >= 0 && p.col < kGrid && (armRows || armCols) && !(armRows && armCols);
}
}  // namespace

TEST(BoardGeometry, TheTrackIsOneLoopOfNeighbouringCellsOnTheCross) {
    const auto& track = Track();
    std::set<std::pair<int, int>> distinct;
    for (int i = 0; i < kTrackCells; ++i) {
        GridPos a = track[i], b = track[(i + 1) % kTrackCells];
        EXPECT_TRUE(InsideCross(a)) << i;
        distinct.insert({a.row, a.col});
        // Each step goes to a side neighbour, except the turn at an inner corner.
        int d = std::abs(a.row - b.row) + std::abs(a.col - b.col);
        EXPECT_TRUE(d == 1 || (d == 2 && a.row != b.row && a.col != b.col)) << i;
    }
    EXPECT_EQ(distinct.size(), 52u);
}

TEST(BoardGeometry, EverySeatsPathIsItsOwn) {
    std::set<std::pair<int, int>> columns;
    for (int seat = 0; seat < kSeats; ++seat) {
        SCOPED_TRACE(seat);
        auto path = Path(seat);
        ASSERT_EQ(path.size(), 57u);
        // Every track cell but the one just before the start, each once.
        std::set<int> trackCells;
        for (int k = 0; k <= 50; ++k) {
            ASSERT_EQ(path[k].kind, PathStep::Kind::Track);
            trackCells.insert(path[k].index);
        }
        EXPECT_EQ(trackCells.size(), 51u);
        int before = (StartIndex(seat) + kTrackCells - 1) % kTrackCells;
        EXPECT_FALSE(trackCells.count(before));
        EXPECT_EQ(path[0].index, StartIndex(seat));
        for (int k = 51; k <= 55; ++k) EXPECT_EQ(path[k].kind, PathStep::Kind::HomeColumn);
        EXPECT_EQ(path[56].kind, PathStep::Kind::Home);

        // The home column leads from the last track cell towards the centre,
        // on cells no track uses and no other seat's column uses.
        auto column = HomeColumn(seat);
        GridPos entry = Track()[path[50].index];
        EXPECT_EQ(std::abs(column[0].row - entry.row) + std::abs(column[0].col - entry.col), 1);
        for (auto c : column) {
            EXPECT_TRUE(InsideCross(c));
            EXPECT_TRUE(columns.insert({c.row, c.col}).second);
            EXPECT_EQ(std::count(Track().begin(), Track().end(), c), 0);
        }
    }
}

TEST(BoardGeometry, StartsAreThirteenApartAndEightCellsAreProtected) {
    for (int seat = 0; seat < kSeats; ++seat) {
        int next = (seat + 1) % kSeats;  // clockwise on screen
        EXPECT_EQ((StartIndex(next) - StartIndex(seat) + kTrackCells) % kTrackCells, 13);
        EXPECT_TRUE(IsProtectedTrackIndex(StartIndex(seat)));
        EXPECT_TRUE(IsProtectedTrackIndex((StartIndex(seat) + 8) % kTrackCells));
    }
    int protectedCells = 0;
    for (int t = 0; t < kTrackCells; ++t) protectedCells += IsProtectedTrackIndex(t);
    EXPECT_EQ(protectedCells, 8);
    // Seat 0 sits bottom-left: it enters the board from below, on the left arm of the bottom column.
    EXPECT_EQ(Track()[StartIndex(0)], (GridPos{13, 6}));
}

TEST(BoardGeometry, BaseSpotsLieInTheirCorner) {
    for (int seat = 0; seat < kSeats; ++seat) {
        bool left = seat == 0 || seat == 1, top = seat == 1 || seat == 2;
        for (auto spot : BaseSpots(seat)) {
            EXPECT_EQ(spot.x < 0, left) << seat;
            EXPECT_EQ(spot.y > 0, top) << seat;
            EXPECT_GT(std::abs(spot.x), 3 * kCell);
            EXPECT_GT(std::abs(spot.y), 3 * kCell);
        }
    }
}
