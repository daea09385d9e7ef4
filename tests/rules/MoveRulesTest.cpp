#include "RulesFixture.h"

using namespace rules_test;
using rules::Match;
using rules::Mode;
using rules::RollResult;

namespace {
// A position for seat 0 (holding the turn, four seats) and one roll.
struct MoveCase {
    const char* name;
    int from;          // seat 0 pawn 0; its other pawns stay in the base
    int value;
    // Opponents: (seat, pawn, step of seat 0's path whose cell they stand on)
    std::vector<std::array<int, 3>> others;
    RollResult result;
    int to;            // pawn 0 afterwards
    int points;
    bool killed;
    bool extraRoll;
};

const MoveCase kMoves[] = {
    {"a pawn in the base needs a six", rules::kInBase, 5, {}, RollResult::NoMove, rules::kInBase, 0, false, false},
    {"a six brings it onto its start, for no points", rules::kInBase, 6, {}, RollResult::Choose, 0, 0, false, true},
    {"one point per cell advanced", 10, 4, {}, RollResult::Forced, 14, 4, false, false},
    {"the exact count lands home with the bonus", 53, 3, {}, RollResult::Forced, rules::kHomeStep, 3 + 56, false, true},
    {"more than the count to home does not fit", 53, 4, {}, RollResult::NoMove, 53, 0, false, false},
    {"a lone opponent is sent back", 10, 4, {{1, 0, 14}}, RollResult::Forced, 14, 4, true, true},
    {"not from a protected cell", 5, 3, {{1, 0, 8}}, RollResult::Forced, 8, 3, false, false},
    {"not two of one seat", 10, 4, {{1, 0, 14}, {1, 1, 14}}, RollResult::Forced, 14, 4, false, false},
    {"not two of two seats", 10, 4, {{1, 0, 14}, {2, 0, 14}}, RollResult::Forced, 14, 4, false, false},
    {"not its own pawn", 10, 4, {{0, 1, 14}}, RollResult::Choose, 14, 4, false, false},
    {"a six that kills rolls once more", 10, 6, {{3, 0, 16}}, RollResult::Choose, 16, 6, true, true},
    {"a lone opponent past the shared track's numbering", 10, 5, {{2, 0, 15}}, RollResult::Forced, 15, 5, true, true},
};
}  // namespace

TEST(MoveRules, OneRollOnAPosition) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        Match m = Started(Mode::Classic, 4);
        m.Place(0, 0, c.from);
        for (auto [seat, pawn, step] : c.others) PlaceOnCellOf(m, seat, pawn, 0, step);
        auto r = m.ApplyRoll(c.value);
        EXPECT_EQ(r.result, c.result);
        if (r.result == RollResult::Choose) {  // a six: the pawns in the base could go too
            auto choice = m.ApplyChoice(0);
            r.move = choice.move;
            r.next = choice.next;
        }
        EXPECT_EQ(m.GetSeat(0).step[0], c.to);
        EXPECT_EQ(m.GetSeat(0).points, c.points);
        EXPECT_EQ(r.move.killedSeat >= 0, c.killed);
        EXPECT_EQ(r.next.extraRoll, c.extraRoll);
        EXPECT_EQ(m.Turn(), c.extraRoll ? 0 : 1);
        if (c.killed) {
            EXPECT_EQ(m.GetSeat(r.move.killedSeat).step[static_cast<std::size_t>(r.move.killedPawn)], rules::kInBase);
            EXPECT_EQ(m.PawnsOnTrack(m.GetBoard().TrackCell(0, c.to)), 1);
        }
        for (auto [seat, pawn, step] : c.others) {
            if (c.killed) continue;
            EXPECT_EQ(m.GetBoard().TrackCell(seat, m.GetSeat(seat).step[static_cast<std::size_t>(pawn)]),
                      m.GetBoard().TrackCell(0, step));
        }
    }
}

TEST(MoveRules, TwoLegalPawnsWaitForAChoiceOfALegalPawn) {
    Match m = Started(Mode::Classic, 2);
    m.Place(0, 0, 10);
    m.Place(0, 1, 54);  // three from home: cannot use a four
    m.Place(0, 2, 20);
    auto r = m.ApplyRoll(4);
    ASSERT_EQ(r.result, RollResult::Choose);
    EXPECT_EQ(r.legal.count, 2);
    EXPECT_EQ(m.GetPhase(), rules::Phase::AwaitChoice);
    EXPECT_EQ(m.Held(), 4);
    EXPECT_FALSE(m.ApplyChoice(1).accepted);  // does not fit
    EXPECT_FALSE(m.ApplyChoice(3).accepted);  // in the base
    EXPECT_EQ(m.ApplyRoll(4).result, RollResult::Refused);
    auto c = m.ApplyChoice(2);
    ASSERT_TRUE(c.accepted);
    EXPECT_EQ(m.GetSeat(0).step[2], 24);
    EXPECT_TRUE(c.next.passed);
    EXPECT_EQ(m.Turn(), 1);
}

TEST(MoveRules, TheThirdSixInARowIsVoidUnlessAKillOrArrivalTookOneOff) {
    // Six, six, six: the third moves nothing and ends the turn.
    Match m = Started(Mode::Classic, 2);
    m.Place(0, 0, 1);
    m.Place(0, 1, 30);  // two pawns that can use a six: every six waits for a choice
    EXPECT_FALSE(m.ApplyChoice(0).accepted);  // no roll yet
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(m.ApplyRoll(6).result, RollResult::Choose);
        EXPECT_TRUE(m.ApplyChoice(0).next.extraRoll);
    }
    EXPECT_EQ(m.GetSeat(0).sixes, 2);
    auto third = m.ApplyRoll(6);
    EXPECT_EQ(third.result, RollResult::Void);
    EXPECT_TRUE(third.next.passed);
    EXPECT_EQ(m.GetSeat(0).step[0], 13);
    EXPECT_EQ(m.GetSeat(0).sixes, 0);
    EXPECT_EQ(m.Turn(), 1);

    // Six, a six that kills, six: the kill took one off, so the third is played.
    Match k = Started(Mode::Classic, 2);
    k.Place(0, 0, 1);
    k.Place(0, 1, 30);
    PlaceOnCellOf(k, 1, 0, 0, 36);  // six ahead of pawn 1
    ASSERT_FALSE(k.GetBoard().ProtectedStep(0, 36));
    k.ApplyRoll(6);
    k.ApplyChoice(0);
    k.ApplyRoll(6);
    EXPECT_GE(k.ApplyChoice(1).move.killedSeat, 0);
    EXPECT_EQ(k.GetSeat(0).sixes, 1);
    EXPECT_EQ(k.ApplyRoll(6).result, RollResult::Choose);

    // Six, a six that lands home, six: so does the arrival.
    Match h = Started(Mode::Classic, 2);
    h.Place(0, 0, 1);
    h.Place(0, 1, 50);
    h.ApplyRoll(6);
    h.ApplyChoice(0);
    h.ApplyRoll(6);
    EXPECT_TRUE(h.ApplyChoice(1).move.home);
    EXPECT_EQ(h.GetSeat(0).sixes, 1);
    EXPECT_EQ(h.ApplyRoll(6).result, RollResult::Choose);
}

TEST(MoveRules, ASixWithoutAMoveStillRollsAgain) {
    Match m = Started(Mode::Classic, 2);
    m.Place(0, 0, 52);
    for (int p = 1; p < 4; ++p) m.Place(0, p, rules::kHomeStep);
    auto r = m.ApplyRoll(6);
    EXPECT_EQ(r.result, RollResult::NoMove);
    EXPECT_TRUE(r.next.extraRoll);
    EXPECT_EQ(m.Turn(), 0);
    EXPECT_TRUE(m.ApplyRoll(2).next.passed);
}
