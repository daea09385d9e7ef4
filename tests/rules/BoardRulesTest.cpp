#include "RulesFixture.h"

using namespace rules_test;
using rules::Board;

TEST(BoardRules, SeatsTakeTheArmsTheBoardSceneGivesThem) {
    struct Case {
        int seats, first;
        std::vector<int> positions;  // by seat in the shared order
    } cases[] = {
        {4, 0, {0, 1, 2, 3}},
        {4, 2, {2, 3, 0, 1}},
        {3, 0, {0, 1, 2}},
        {3, 1, {2, 0, 1}},  // the empty arm moves with the local player
        {2, 0, {0, 2}},
        {2, 1, {2, 0}},
    };
    for (const auto& c : cases) {
        Board b(c.seats, c.first);
        for (int s = 0; s < c.seats; ++s) {
            EXPECT_EQ(b.PositionOf(s), c.positions[static_cast<std::size_t>(s)])
                << c.seats << " seats, first " << c.first;
            EXPECT_EQ(b.SeatAt(b.PositionOf(s)), s);
        }
    }
    EXPECT_EQ(Board(2, 0).SeatAt(1), -1);
}

// Where the relay referees, each device turns the relay's board so that its
// own seat is at position 0; the cells two seats' pawns share stay the
// relay's, so a kill is a kill on every device.
TEST(BoardRules, ATurnedBoardKeepsTheRelaysArmsBetweenSeats) {
    struct Case {
        int seats, first;
        std::vector<int> positions;  // by seat in the shared order
    } cases[] = {
        {3, 0, {0, 1, 2}},  // the relay's own
        {3, 1, {3, 0, 1}},
        {3, 2, {2, 3, 0}},
        {2, 1, {2, 0}},
        {4, 3, {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        Board b = Board::Turned(c.seats, c.first);
        for (int s = 0; s < c.seats; ++s)
            EXPECT_EQ(b.PositionOf(s), c.positions[static_cast<std::size_t>(s)])
                << c.seats << " seats, first " << c.first;
    }
    for (int seats = 2; seats <= rules::kMaxSeats; ++seats)
        for (int first = 0; first < seats; ++first) {
            Board relay(seats, 0), device = Board::Turned(seats, first);
            EXPECT_EQ(device.PositionOf(first), 0);
            for (int a = 0; a < seats; ++a)
                for (int b = 0; b < seats; ++b)
                    for (int x = 0; x <= rules::kLastTrackStep; ++x) {
                        ASSERT_EQ(device.ProtectedStep(a, x), relay.ProtectedStep(a, x)) << a << " " << x;
                        for (int y = 0; y <= rules::kLastTrackStep; ++y)
                            ASSERT_EQ(device.TrackCell(a, x) == device.TrackCell(b, y),
                                      relay.TrackCell(a, x) == relay.TrackCell(b, y))
                                << seats << " seats, first " << first << ": seat " << a << " step " << x << ", seat "
                                << b << " step " << y;
                    }
        }
    // Offline keeps its own placement, which for three seats is not the relay's.
    EXPECT_NE(Board(3, 1).PositionOf(0), Board::Turned(3, 1).PositionOf(0));
}

TEST(BoardRules, PathsRunTheSharedTrackFromEachStartThenTheirOwnColumn) {
    Board b(4, 0);
    // Position 1 starts the track's numbering; starts lie 13 apart clockwise.
    EXPECT_EQ(b.TrackCell(1, 0), 0);
    EXPECT_EQ(b.TrackCell(2, 0), 13);
    EXPECT_EQ(b.TrackCell(0, 0), 39);
    EXPECT_EQ(b.TrackCell(0, 13), 0);  // round past the end of the numbering
    EXPECT_EQ(b.TrackCell(0, rules::kLastTrackStep), 37);  // the cell before its own start
    for (int step : {rules::kInBase, rules::kHomeColumnFirst, rules::kHomeStep}) EXPECT_EQ(b.TrackCell(0, step), -1);

    for (int cell = 0; cell < rules::kTrackCells; ++cell)
        EXPECT_EQ(Board::Protected(cell), cell % 13 == 0 || cell % 13 == 8) << cell;
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_TRUE(b.ProtectedStep(seat, 0));  // its start
        EXPECT_TRUE(b.ProtectedStep(seat, 8));  // the star after it
        EXPECT_FALSE(b.ProtectedStep(seat, rules::kHomeColumnFirst));
    }
}
