// The referee alone, on a clock the test moves: no network, no waiting.
#include <gtest/gtest.h>

#include "Referee.h"
#include "ReplayCheck.h"
#include "platform/room/wire/Limits.h"

using namespace crossrace::relay;
namespace rules = crossrace::rules;
using engine::room::GetFloat;
using engine::room::GetInt;
using wire::Reason;
using relay_test::ReplayCheck;

namespace {

wire::Seed Counting(int from = 0) {
    wire::Seed s;
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(from + static_cast<int>(i));
    return s;
}

std::vector<RefereeSeat> People(int n) {
    std::vector<RefereeSeat> seats;
    for (int i = 0; i < n; ++i) seats.push_back({"p10000000" + std::to_string(i), "P" + std::to_string(i), false});
    return seats;
}

std::vector<RefereeSeat> Computers(int n) {
    std::vector<RefereeSeat> seats;
    for (int i = 0; i < n; ++i) seats.push_back({"_Bot" + std::to_string(i), "_Bot" + std::to_string(i), true});
    return seats;
}

// A referee, what it said, and the clock.
struct Refereed {
    Refereed(rules::Mode mode, std::vector<RefereeSeat> s, const wire::Seed& seed = Counting(), int first = 0)
        : seats(std::move(s)), ref(mode, seats, first, seed, 100) {}

    void Collect() {
        for (auto& m : ref.TakeOutbox()) heard.push_back(std::move(m));
    }
    // To the next timed action, and that action.
    void Step() {
        now = ref.NextDeadline();
        ref.Update(now);
        Collect();
    }
    std::optional<Refusal> Ask(int seat, std::uint8_t code, engine::room::Table content) {
        auto r = ref.OnEvent(seat, code, content, now);
        Collect();
        return r;
    }
    // The seat holding the turn plays as an honest device does: roll, then
    // the first pawn that can move.
    void PlayHonestly() {
        int seat = ref.State().Turn();
        if (ref.State().GetPhase() == rules::Phase::AwaitRoll) {
            ASSERT_FALSE(Ask(seat, 24, {{"PlayerIndex", seat}}));
        } else {
            int held = ref.State().Held();
            int pawn = ref.State().LegalPawns(held)[0];
            ASSERT_FALSE(Ask(seat, 23, {{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", held}}));
        }
    }
    int Count(std::uint8_t code) const {
        int n = 0;
        for (auto& m : heard)
            if (auto* e = std::get_if<wire::Event>(&m)) n += e->code == code;
        return n;
    }
    const wire::MatchEnded* Ended() const {
        for (auto& m : heard)
            if (auto* e = std::get_if<wire::MatchEnded>(&m)) return e;
        return nullptr;
    }

    std::vector<RefereeSeat> seats;
    Referee ref;
    double now = 100;
    std::vector<wire::RelayMessage> heard;
};

}  // namespace

TEST(Referee, TheRelayStartsTheMatchSixSecondsAfterTheSeatsWithTheFirstSeatsTurn) {
    Refereed t(rules::Mode::Classic, People(2));
    EXPECT_EQ(t.ref.NextDeadline(), 100 + wire::kMatchStartDelaySeconds);
    EXPECT_EQ(t.Ask(0, 24, {{"PlayerIndex", 0}})->reason, Reason::NotYourTurn);  // before the start
    t.Step();
    ASSERT_EQ(t.heard.size(), 2u);
    auto* start = std::get_if<wire::PropertiesChanged>(&t.heard[0]);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->sender, 0);
    EXPECT_EQ(GetFloat(start->changes, "StartTime"), 106.0);
    auto* turn = std::get_if<wire::Event>(&t.heard[1]);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->code, 22);
    EXPECT_EQ(engine::room::GetText(*turn->content, "turn"), "p100000000");
    // The first decision has the full turn, with nothing to animate before it.
    EXPECT_EQ(t.ref.NextDeadline(), 106 + wire::kTurnSeconds);
}

// Every way a device could play for itself or others, tried while the match
// runs: each is refused with its reason and changes nothing, and the honest
// play of the same match goes on as if none had been tried.
TEST(Referee, EveryCheatIsRefusedAndChangesNothing) {
    Refereed t(rules::Mode::Classic, People(3));
    t.Step();
    int choicesTried = 0;
    for (int turn = 0; turn < 400 && !t.ref.Over(); ++turn) {
        const auto& m = t.ref.State();
        int seat = m.Turn(), other = (seat + 1) % 3;
        std::size_t before = t.heard.size();
        struct Cheat {
            const char* what;
            int by;
            std::uint8_t code;
            engine::room::Table content;
            Reason reason;
        };
        std::vector<Cheat> cheats = {
            {"its own dice", seat, 24, {{"PlayerIndex", seat}, {"DiceValue", 6}}, Reason::RefereeOnly},
            {"a roll for another seat", other, 24, {{"PlayerIndex", seat}}, Reason::NotYourSeat},
            {"a roll out of turn", other, 24, {{"PlayerIndex", other}}, Reason::NotYourTurn},
            {"moving another's pawn", other, 23, {{"PlayerIndex", seat}, {"ClickedPawn", 0}, {"MoveValue", 6}},
             Reason::NotYourSeat},
            {"a move out of turn", other, 23, {{"PlayerIndex", other}, {"ClickedPawn", 0}, {"MoveValue", 6}},
             Reason::NotYourTurn},
            {"a time-out claimed for another", other, 25, {{"PlayerTurn", seat}}, Reason::RefereeOnly},
            {"the turn given to itself", other, 22, {{"turn", t.seats[other].userId}}, Reason::RefereeOnly},
            {"a roll stamped far ahead", seat, 24, {{"PlayerIndex", seat}, {"SentAt", 1e9}}, Reason::RefereeOnly},
            {"a seat it does not hold", -1, 24, {{"PlayerIndex", seat}}, Reason::NotYourSeat},
        };
        if (m.GetPhase() == rules::Phase::AwaitRoll) {
            cheats.push_back({"a move with no roll", seat, 23,
                              {{"PlayerIndex", seat}, {"ClickedPawn", 0}, {"MoveValue", 6}}, Reason::IllegalMove});
        } else {
            int held = m.Held();
            int stuck = -1;
            for (int p = 0; p < rules::kPawns; ++p)
                if (!m.CanMove(seat, p, held)) stuck = p;
            int legal = m.LegalPawns(held)[0];
            cheats.push_back({"more steps than rolled", seat, 23,
                              {{"PlayerIndex", seat}, {"ClickedPawn", legal}, {"MoveValue", held == 6 ? 5 : 6}},
                              Reason::IllegalMove});
            cheats.push_back({"a roll while a pawn is to be chosen", seat, 24, {{"PlayerIndex", seat}},
                              Reason::IllegalMove});
            if (stuck >= 0)
                cheats.push_back({"a pawn that cannot move", seat, 23,
                                  {{"PlayerIndex", seat}, {"ClickedPawn", stuck}, {"MoveValue", held}},
                                  Reason::IllegalMove});
            ++choicesTried;
        }
        for (auto& c : cheats) {
            auto refused = t.Ask(c.by, c.code, c.content);
            ASSERT_TRUE(refused) << c.what;
            EXPECT_EQ(refused->reason, c.reason) << c.what;
        }
        EXPECT_EQ(t.heard.size(), before) << "a refusal was heard by the room";
        bool choosing = m.GetPhase() == rules::Phase::AwaitChoice;
        t.PlayHonestly();
        if (choosing && m.Turn() == seat && m.GetPhase() == rules::Phase::AwaitRoll) {
            // Two pawns for one roll: the second choice finds a roll awaited.
            auto second = t.Ask(seat, 23, {{"PlayerIndex", seat}, {"ClickedPawn", 0}, {"MoveValue", 6}});
            ASSERT_TRUE(second);
            EXPECT_EQ(second->reason, Reason::IllegalMove);
        }
    }
    EXPECT_GT(choicesTried, 10);
    EXPECT_EQ(t.Count(25), 0);  // nobody timed out: the cheats cost no honest turn
}

TEST(Referee, ComputerSeatsPlayToTheEndAndEveryRollFollowsFromTheRevealedSeed) {
    for (auto mode : {rules::Mode::Classic, rules::Mode::Raid, rules::Mode::TeamBattle, rules::Mode::Terminate}) {
        Refereed t(mode, Computers(4), Counting(static_cast<int>(mode)));
        int steps = 0;
        while (!t.ref.Over() && ++steps < 20000) t.Step();
        ASSERT_TRUE(t.Ended()) << int(mode);
        EXPECT_GT(t.Count(24), 20) << int(mode);
        EXPECT_EQ(t.Count(25), 0) << int(mode);
        EXPECT_EQ(t.Ended()->points.size(), 4u);
        EXPECT_EQ(ReplayCheck(mode, t.seats, t.ref.Commitment(), t.heard), "") << int(mode);

        // A seed other than the committed one is caught, and so is a roll changed on the way.
        auto tampered = t.heard;
        auto& ended = std::get<wire::MatchEnded>(tampered.back());
        ended.seed[0] = ended.seed[0] == '0' ? '1' : '0';
        EXPECT_EQ(ReplayCheck(mode, t.seats, t.ref.Commitment(), tampered),
                  "the revealed seed does not match the commitment");
        tampered = t.heard;
        for (auto& m : tampered)
            if (auto* e = std::get_if<wire::Event>(&m); e && e->code == 24) {
                int v = *GetInt(*e->content, "DiceValue");
                (*e->content)["DiceValue"] = v % 6 + 1;
                break;
            }
        EXPECT_NE(ReplayCheck(mode, t.seats, t.ref.Commitment(), tampered).find("the seed gives"), std::string::npos);
    }
}

TEST(Referee, TerminateEndsOnTheRelaysClockAtTheNextTurnChange) {
    Refereed t(rules::Mode::Terminate, Computers(2));
    t.Step();
    double started = *GetFloat(std::get<wire::PropertiesChanged>(t.heard[0]).changes, "StartTime");
    while (!t.ref.Over()) t.Step();
    EXPECT_GE(t.now, started + rules::Match::TerminateSeconds(2));
    EXPECT_LT(t.now, started + rules::Match::TerminateSeconds(2) + 30);  // one turn more at most
}

// A silent seat loses each decision after the turn's seconds and the
// animations before it; the third miss puts it out and out of the ranking.
TEST(Referee, ASilentSeatMissesThreeTurnsAndIsOut) {
    Refereed t(rules::Mode::Classic, People(3));
    t.Step();
    std::vector<double> misses;
    while (!t.ref.Over() && misses.size() < 3) {
        if (t.ref.State().Turn() == 0) {
            double given = t.now;
            std::size_t before = t.Count(25);
            t.Step();
            ASSERT_EQ(t.Count(25), static_cast<int>(before) + 1);
            EXPECT_GE(t.now - given, wire::kTurnSeconds);
            EXPECT_LE(t.now - given, wire::kTurnSeconds + 3);
            misses.push_back(t.now);
        } else {
            t.PlayHonestly();
        }
    }
    ASSERT_EQ(misses.size(), 3u);
    EXPECT_TRUE(t.ref.State().GetSeat(0).out);
    EXPECT_NE(t.ref.State().Turn(), 0);
    while (!t.ref.Over()) {
        if (t.ref.NextDeadline() > t.now + 0.5) t.PlayHonestly();
        else t.Step();
    }
    ASSERT_TRUE(t.Ended());
    EXPECT_EQ(t.Ended()->ranking.size(), 2u);
    for (int s : t.Ended()->ranking) EXPECT_NE(s, 0);
}

TEST(Referee, ADepartureTakesTheSeatOutWhereItHappens) {
    {
        // The turn holder leaves: the turn passes at once, and it ranks last.
        Refereed t(rules::Mode::Classic, People(3));
        t.Step();
        ASSERT_EQ(t.ref.State().Turn(), 0);
        t.ref.OnDeparture(0, t.now);
        t.Collect();
        EXPECT_EQ(t.ref.State().Turn(), 1);
        EXPECT_EQ(t.ref.OnEvent(0, 24, engine::room::Table{{"PlayerIndex", 0}}, t.now)->reason, Reason::NotYourTurn);
        t.PlayHonestly();
        t.ref.OnDeparture(2, t.now);
        t.Collect();
        ASSERT_TRUE(t.Ended());
        EXPECT_EQ(t.Ended()->ranking, (std::vector<std::int32_t>{1, 0, 2}));
    }
    {
        // The master's seat left before the start: the first seat still seated begins.
        Refereed t(rules::Mode::Classic, People(3), Counting(), 1);
        t.ref.OnDeparture(1, t.now);
        t.Step();
        EXPECT_EQ(t.ref.State().Turn(), 0);
    }
    {
        // Before the start: a match of two that loses one never begins.
        Refereed t(rules::Mode::Classic, People(2));
        t.ref.OnDeparture(1, t.now);
        t.Collect();
        ASSERT_TRUE(t.Ended());
        EXPECT_EQ(t.Count(22), 0);
    }
}
