#include "RulesFixture.h"

using namespace rules_test;
using rules::Match;
using rules::Mode;
using rules::Phase;

namespace {
// Brings a seat's last pawn (or, in Raid, its second) home with a roll of 2,
// the seat holding the turn.
rules::Next FinishWithATwo(Match& m, int seat) {
    m.SetTurn(seat, Phase::AwaitRoll);
    int home = m.GetMode() == Mode::Raid ? 1 : 3;
    for (int p = 0; p < 4; ++p) m.Place(seat, p, p < home ? rules::kHomeStep : p == home ? 54 : rules::kInBase);
    return m.ApplyRoll(2).next;
}

std::vector<int> RankingOf(const Match& m) {
    auto r = m.GetRanking();
    std::vector<int> seats;
    for (int i = 0; i < r.count; ++i) seats.push_back(r[i]);
    return seats;
}
}  // namespace

TEST(MatchEndRules, EachModeEndsWhenItsFinishesDecideIt) {
    struct Case {
        const char* name;
        Mode mode;
        int seats;
        std::vector<bool> overAfter;  // after each further seat finishes
    } cases[] = {
        {"Classic, four seats: the second finisher", Mode::Classic, 4, {false, true}},
        {"Offline plays as Classic", Mode::Offline, 4, {false, true}},
        {"TeamBattle: the first", Mode::TeamBattle, 4, {true}},
        {"two seats: the first, as one is left", Mode::Classic, 2, {true}},
        {"three seats: when one is left", Mode::Classic, 3, {false, true}},
        {"TeamBattle with three is not decided by a finish", Mode::TeamBattle, 3, {false, true}},
        {"Raid: two pawns home finish a seat", Mode::Raid, 4, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Match m = Started(c.mode, c.seats);
        for (std::size_t i = 0; i < c.overAfter.size(); ++i) {
            int seat = static_cast<int>(i);
            auto next = FinishWithATwo(m, seat);
            EXPECT_TRUE(m.GetSeat(seat).finished);
            EXPECT_FALSE(m.GetSeat(seat).playing);
            EXPECT_EQ(next.over, c.overAfter[i]);
            EXPECT_EQ(m.GetPhase() == Phase::Over, c.overAfter[i]);
            // A finish passes the turn, to a seat still playing, though the arrival earned a roll.
            if (!next.over) {
                EXPECT_TRUE(next.passed && m.GetSeat(next.turn).playing);
            }
        }
    }
}

TEST(MatchEndRules, TerminateEndsOnItsClockOrWhenOneSeatIsLeft) {
    Match m = Started(Mode::Terminate, 3);
    for (int p = 0; p < 4; ++p) m.Place(0, p, p < 3 ? rules::kHomeStep : 54);
    EXPECT_TRUE(m.ApplyRoll(2).next.extraRoll);  // all four home and still playing
    EXPECT_TRUE(m.GetSeat(0).playing);
    m.ClockReads(Match::TerminateSeconds(3) - 1);
    EXPECT_FALSE(m.ClockHasRunOut());
    m.ClockReads(Match::TerminateSeconds(3));
    EXPECT_TRUE(m.ClockHasRunOut());
    EXPECT_EQ(m.GetPhase(), Phase::AwaitRoll);  // the clock ends the match at the next pass
    EXPECT_TRUE(m.ApplyRoll(3).next.over);

    Match classic = Started(Mode::Classic, 2);
    classic.ClockReads(1e6);
    EXPECT_FALSE(classic.ClockHasRunOut());

    Match left = Started(Mode::Terminate, 2);
    for (int miss = 0; miss < 3; ++miss) {
        left.SetTurn(1, Phase::AwaitRoll);
        left.ApplyMissedTurn();
    }
    EXPECT_EQ(left.GetPhase(), Phase::Over);
}

TEST(MatchEndRules, TheThirdMissedTurnPutsTheSeatOutOfTheMatchAndTheRanking) {
    Match m = Started(Mode::Classic, 3);
    m.Place(0, 0, 20);
    m.EditSeat(0).points = 99;
    for (int miss = 1; miss <= 3; ++miss) {
        m.SetTurn(0, Phase::AwaitRoll);
        if (miss == 3) {
            m.Place(0, 1, 30);
            m.Place(0, 2, 40);
            ASSERT_EQ(m.ApplyRoll(6).result, rules::RollResult::Choose);  // a held value is dropped
        }
        auto out = m.ApplyMissedTurn();
        ASSERT_TRUE(out.accepted);
        EXPECT_EQ(out.missed, miss);
        EXPECT_EQ(out.out, miss == 3);
        EXPECT_EQ(m.Turn(), 1);
        EXPECT_EQ(m.Held(), -1);
    }
    EXPECT_FALSE(m.GetSeat(0).playing);
    EXPECT_EQ(m.GetSeat(0).step[0], rules::kInBase);  // its pawns leave the board
    EXPECT_EQ(m.PawnsOnTrack(m.GetBoard().TrackCell(0, 20)), 0);
    EXPECT_EQ(RankingOf(m), (std::vector<int>{1, 2}));
    // The turn skips it from now on.
    m.ApplyRoll(1);
    EXPECT_EQ(m.Turn(), 2);
    m.ApplyRoll(1);
    EXPECT_EQ(m.Turn(), 1);
}

TEST(MatchEndRules, ADepartureTakesTheSeatOutAndPassesTheTurnItHeld) {
    Match m = Started(Mode::Classic, 4, 1);
    m.Place(1, 0, 20);
    m.EditSeat(1).points = 40;
    EXPECT_FALSE(m.Depart(4).accepted);
    auto d = m.Depart(1);
    ASSERT_TRUE(d.accepted);
    EXPECT_TRUE(d.next.passed);
    EXPECT_EQ(m.Turn(), 2);
    EXPECT_EQ(m.GetSeat(1).points, 0);
    EXPECT_EQ(m.GetSeat(1).step[0], rules::kInBase);
    EXPECT_FALSE(m.Depart(1).accepted);

    auto other = m.Depart(3);  // not holding the turn: it stays where it was
    EXPECT_FALSE(other.next.passed);
    EXPECT_EQ(m.Turn(), 2);
    EXPECT_TRUE(m.Depart(0).next.over);  // one seat left
}

TEST(MatchEndRules, RankingByPointsKeepsTheSharedOrderOnTiesAndPutsWhoLeftLast) {
    Match m = Started(Mode::Classic, 4);
    int points[] = {10, 30, 10, 30};
    for (int s = 0; s < 4; ++s) m.EditSeat(s).points = points[s];
    EXPECT_EQ(RankingOf(m), (std::vector<int>{1, 3, 0, 2}));

    // Nobody has scored yet: the seat that left must not come first by the shared order.
    Match early = Started(Mode::Classic, 2);
    early.Depart(0);
    EXPECT_EQ(RankingOf(early), (std::vector<int>{1, 0}));

    // Out for missed turns, then gone: ranked with those who left, as the seat was when it went.
    Match outThenLeft = Started(Mode::Classic, 3);
    outThenLeft.EditSeat(2).points = 5;
    for (int miss = 0; miss < 3; ++miss) {
        outThenLeft.SetTurn(0, Phase::AwaitRoll);
        outThenLeft.ApplyMissedTurn();
    }
    EXPECT_EQ(RankingOf(outThenLeft), (std::vector<int>{2, 1}));
    outThenLeft.Depart(0);
    EXPECT_EQ(RankingOf(outThenLeft), (std::vector<int>{2, 1, 0}));
}
