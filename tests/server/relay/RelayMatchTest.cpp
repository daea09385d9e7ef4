// Refereed matches through the relay: raw clients on loopback, the relay's
// clock sped up so turns run out in fractions of a second.
#include <gtest/gtest.h>

#include "RelayHarness.h"
#include "ReplayCheck.h"
#include "platform/room/wire/FairDice.h"

using namespace relay_test;
namespace rules = crossrace::rules;
using crossrace::relay::RefereeSeat;
using engine::room::GetFloat;
using engine::room::GetInt;
using engine::room::GetText;
using engine::room::Table;
using wire::Reason;

namespace {

wire::RoomOptions MatchRoom(const std::string& mode, int seats) {
    Table props{{"SelectedMode", mode}, {"NumberOfPlayers", std::to_string(seats)}, {"BetAmount", std::string("10")},
                {"tournament_id", std::string("0")}, {"room_no", std::string("1")}};
    std::vector<std::string> listed = {"SelectedMode", "NumberOfPlayers", "BetAmount", "tournament_id", "room_no"};
    return {seats, props, listed, true, true, true};
}

// Players of these names in one room, the first its master, which closes it;
// each has its MatchSeats.
struct Seated {
    std::vector<TestClient*> players;
    std::vector<wire::MatchSeats> seats;
};
Seated Close(RelayHarness& h, const std::string& code, std::initializer_list<const char*> names,
             const std::string& mode, int seatCount, bool computers = false) {
    Seated s;
    for (const char* n : names) s.players.push_back(&h.Player(n));
    h.Create(*s.players[0], code, MatchRoom(mode, seatCount));
    for (std::size_t i = 1; i < s.players.size(); ++i) EXPECT_TRUE(h.JoinByName(*s.players[i], code));
    if (computers) s.players[0]->Send(wire::RaiseEvent{18, std::nullopt});
    s.players[0]->Send(wire::SetRoomFlags{false, true});
    for (TestClient* p : s.players) {
        auto seats = h.Expect<wire::MatchSeats>(*p);
        EXPECT_TRUE(seats);
        s.seats.push_back(seats.value_or(wire::MatchSeats{}));
    }
    return s;
}

std::vector<RefereeSeat> SeatsOf(const wire::MatchSeats& m) {
    std::vector<RefereeSeat> out;
    for (auto& s : m.seats) out.push_back({s.userId, s.nickName, s.bot});
    return out;
}

// What the relay said of the match to one client, in the order it arrived.
std::vector<wire::RelayMessage> MatchHeard(const TestClient& c) {
    std::vector<wire::RelayMessage> out;
    for (auto& m : c.inbox) {
        auto* e = std::get_if<wire::Event>(&m);
        if ((e && e->sender == 0) || std::holds_alternative<wire::MatchEnded>(m) ||
            std::holds_alternative<wire::PropertiesChanged>(m))
            out.push_back(m);
    }
    return out;
}

bool Ended(const TestClient& c) { return c.Count<wire::MatchEnded>() > 0; }

// An honest device: follows the match on its own rules core from what it
// hears, and asks for its roll or its first legal pawn when its turn comes.
class Honest {
public:
    Honest(TestClient& c, const wire::MatchSeats& seats)
        : c_(c), seats_(seats), match_(rules::Mode::Classic, static_cast<int>(seats.seats.size())) {}

    void Play() {
        // Counted, not indexed: the test takes other messages out of the inbox.
        std::size_t seen = 0;
        for (auto& m : c_.inbox) {
            auto* e = std::get_if<wire::Event>(&m);
            if (!e || !e->content || e->sender != 0 || ++seen <= done_) continue;
            ++done_;
            asked_ = false;
            if (e->code == 22)
                for (std::size_t s = 0; s < seats_.seats.size(); ++s)
                    if (seats_.seats[s].userId == GetText(*e->content, "turn")) match_.GiveFirstTurn(int(s));
            if (e->code == 24) match_.ApplyRoll(*GetInt(*e->content, "DiceValue"));
            if (e->code == 23) match_.ApplyChoice(*GetInt(*e->content, "ClickedPawn"));
            if (e->code == 25) match_.ApplyMissedTurn();
        }
        int me = seats_.yourSeat;
        if (asked_ || match_.Turn() != me) return;
        asked_ = true;
        if (match_.GetPhase() == rules::Phase::AwaitRoll) c_.Send(wire::RaiseEvent{24, Table{{"PlayerIndex", me}}});
        else
            c_.Send(wire::RaiseEvent{23, Table{{"PlayerIndex", me},
                                               {"ClickedPawn", match_.LegalPawns(match_.Held())[0]},
                                               {"MoveValue", match_.Held()}}});
    }

private:
    TestClient& c_;
    const wire::MatchSeats& seats_;
    rules::Match match_;
    std::size_t done_ = 0;
    bool asked_ = false;
};

}  // namespace

TEST(RelayMatch, TheSeatsAreFixedAtTheCloseAndTheRelayStartsTheMatch) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 20; });
    TestClient& gone = h.Player("Gus");
    h.Create(gone, "111111", MatchRoom("Classic", 4));
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    ASSERT_TRUE(h.JoinByName(ann, "111111"));
    ASSERT_TRUE(h.JoinByName(bob, "111111"));
    gone.Send(wire::LeaveRoom{false});  // the master leaves before the close: Ann is master
    ASSERT_TRUE(h.Expect<wire::MasterChanged>(ann));
    ann.Send(wire::RaiseEvent{18, std::nullopt});
    ann.Send(wire::SetRoomFlags{false, true});

    auto a = h.Expect<wire::MatchSeats>(ann);
    auto b = h.Expect<wire::MatchSeats>(bob);
    ASSERT_TRUE(a && b);
    // Two people and two computers, in ascending user id; each told its own seat.
    std::vector<wire::MatchSeat> expected = {
        {"_Bot2", "_Bot2", true}, {"_Bot3", "_Bot3", true}, {"p100000002", "Ann", false}, {"p100000003", "Bob", false}};
    EXPECT_EQ(a->seats, expected);
    EXPECT_EQ(a->mode, "Classic");
    EXPECT_EQ(a->yourSeat, 2);
    EXPECT_EQ(b->yourSeat, 3);
    EXPECT_EQ(a->turnSeconds, 15.0);
    EXPECT_EQ(a->commitment.size(), 64u);
    EXPECT_EQ(b->commitment, a->commitment);
    EXPECT_EQ(gone.Count<wire::MatchSeats>(), 0);

    // The seats stay fixed: no reopening, nobody new.
    ann.Send(wire::SetRoomFlags{true, true});
    auto refused = h.Expect<wire::Rejected>(ann);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, Reason::RefereeOnly);
    EXPECT_FALSE(h.JoinByName(h.Player("Cid"), "111111"));

    // The relay's start: "StartTime" on its clock, then the master's seat has the turn.
    auto start = h.Expect<wire::PropertiesChanged>(bob);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->sender, 0);
    ASSERT_TRUE(GetFloat(start->changes, "StartTime"));
    auto addBot = h.Expect<wire::Event>(bob);  // forwarded, as before the close
    ASSERT_TRUE(addBot);
    EXPECT_EQ(addBot->code, 18);
    auto turn = h.Expect<wire::Event>(bob);
    ASSERT_TRUE(turn && turn->content);
    EXPECT_EQ(turn->code, 22);
    EXPECT_EQ(turn->sender, 0);
    EXPECT_EQ(GetText(*turn->content, "turn"), "p100000002");
}

// A modified client tries every cheat; only it hears the refusals, and the
// honest ones hear the same match, event for event, as if it had not tried.
TEST(RelayMatch, CheatsAreRefusedToTheSenderAloneAndEveryoneHearsOneMatch) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 20; });
    auto m = Close(h, "222222", {"Ann", "Bob", "Cid"}, "Classic", 3);
    TestClient &ann = *m.players[0], &bob = *m.players[1], &cid = *m.players[2];
    ASSERT_TRUE(h.PumpUntil([&] { return bob.Count<wire::Event>() > 0; }));  // Ann (seat 0) has the turn

    struct Cheat {
        const char* what;
        TestClient* by;
        wire::ClientMessage message;
        Reason reason;
    };
    std::vector<Cheat> cheats = {
        {"its own dice", &bob, wire::RaiseEvent{24, Table{{"PlayerIndex", 1}, {"DiceValue", 6}}}, Reason::RefereeOnly},
        {"dice for another seat", &bob, wire::RaiseEvent{24, Table{{"PlayerIndex", 0}}}, Reason::NotYourSeat},
        {"a roll out of turn", &bob, wire::RaiseEvent{24, Table{{"PlayerIndex", 1}}}, Reason::NotYourTurn},
        {"another's pawn", &bob, wire::RaiseEvent{23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 0}, {"MoveValue", 6}}},
         Reason::NotYourSeat},
        {"a move with no roll", &ann,
         wire::RaiseEvent{23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 0}, {"MoveValue", 6}}}, Reason::IllegalMove},
        {"a time-out claimed for another", &bob, wire::RaiseEvent{25, Table{{"PlayerTurn", 0}}}, Reason::RefereeOnly},
        {"the turn given to itself", &bob, wire::RaiseEvent{22, Table{{"turn", std::string("p100000002")}}},
         Reason::RefereeOnly},
        {"a roll stamped ahead", &ann, wire::RaiseEvent{24, Table{{"PlayerIndex", 0}, {"SentAt", 1e9}}},
         Reason::RefereeOnly},
        {"a start time of its own", &bob, wire::SetProperties{{{"StartTime", -1e9}}}, Reason::RefereeOnly},
    };
    for (auto& c : cheats) {
        c.by->Send(c.message);
        auto refused = h.Expect<wire::Rejected>(*c.by);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->reason, c.reason) << c.what;
        EXPECT_EQ(refused->message.empty(), false) << c.what;
    }
    EXPECT_EQ(cid.Count<wire::Rejected>(), 0);

    // The honest play goes on; every device hears the same events in one order.
    std::vector<Honest> honest = {{ann, m.seats[0]}, {bob, m.seats[1]}, {cid, m.seats[2]}};
    h.PumpUntil([&] {
        for (auto& p : honest) p.Play();
        return ann.Count<wire::Event>() > 60;
    }, 10);
    h.Pump(0.1);
    auto heard = MatchHeard(ann);
    EXPECT_GT(heard.size(), 60u);
    EXPECT_EQ(MatchHeard(bob), heard);
    EXPECT_EQ(MatchHeard(cid), heard);

    // One that keeps at it is put out; the match goes on for the others.
    for (int i = 0; i < 20 && !bob.disconnected; ++i) {
        bob.Send(wire::RaiseEvent{24, Table{{"PlayerIndex", 1}, {"DiceValue", 6}}});
        h.Pump(0.002);
    }
    ASSERT_TRUE(h.PumpUntil([&] { return bob.disconnected; }));
    EXPECT_EQ(bob.disconnectReason, static_cast<std::uint32_t>(Reason::RefereeOnly));
    ASSERT_TRUE(h.Expect<wire::PlayerLeft>(ann));
    int before = ann.Count<wire::Event>();
    EXPECT_TRUE(h.PumpUntil([&] { return ann.Count<wire::Event>() > before; }, 5));
    EXPECT_FALSE(Ended(ann));
}

TEST(RelayMatch, SilentSeatsTimeOutOnTheRelaysClockAndTheThirdMissPutsOneOut) {
    const double scale = 40;
    RelayHarness h([&](RelayConfig& c) { c.timeScale = scale; });
    auto m = Close(h, "333333", {"Ann", "Bob"}, "Classic", 2);
    TestClient& ann = *m.players[0];
    std::vector<double> at;
    ASSERT_TRUE(h.PumpUntil([&] {
        while (auto e = ann.Take<wire::Event>())
            if (e->code == 25) at.push_back(Now());
        return Ended(ann);
    }, 10));
    // Ann, Bob, Ann, Bob, Ann: her third miss leaves Bob alone.
    ASSERT_EQ(at.size(), 5u);
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE((at[i] - at[i - 1]) * scale, wire::kTurnSeconds - 0.5);
    auto ended = ann.Take<wire::MatchEnded>();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->ranking, std::vector<std::int32_t>{1});
}

// Two people who never play and two computers: the people time out and are
// out, the computers play the match to its end with nobody acting for them,
// and each roll is the one the revealed seed gives.
TEST(RelayMatch, ComputerSeatsPlayToTheEndAndTheSeedAccountsForEveryRoll) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 1000; });
    auto m = Close(h, "444444", {"Ann", "Bob"}, "Classic", 4, true);
    TestClient& ann = *m.players[0];
    ASSERT_TRUE(h.PumpUntil([&] { return Ended(ann); }, 20));
    auto heard = MatchHeard(ann);
    EXPECT_EQ(ReplayCheck(rules::Mode::Classic, SeatsOf(m.seats[0]), m.seats[0].commitment, heard), "");
    EXPECT_EQ(MatchHeard(*m.players[1]), heard);
    auto ended = ann.Take<wire::MatchEnded>();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->ranking.size(), 2u);  // the two people are out
    for (int s : ended->ranking) EXPECT_TRUE(m.seats[0].seats[static_cast<std::size_t>(s)].bot);
}
