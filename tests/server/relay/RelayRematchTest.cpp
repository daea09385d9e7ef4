// The same match again: raw clients on loopback ask the relay for a rematch
// once their refereed match is over. The people stay silent and two
// computers play the match to its end on a clock sped up a thousand times.
#include <gtest/gtest.h>

#include "RelayHarness.h"

using namespace relay_test;
using engine::room::Table;
using wire::Reason;

namespace {

// Ann (the master), Bob and two computer seats in a private room that plays
// to its end.
struct Ended {
    std::vector<TestClient*> people;
    wire::MatchSeats seats;
    std::string room;
};

Ended PlayToTheEnd(RelayHarness& h, const std::string& code) {
    Ended e;
    e.room = code;
    Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("4")},
                {"betAmount", 10}};
    e.people = {&h.Player("Ann"), &h.Player("Bob")};
    h.Create(*e.people[0], code, {4, props, {}, true, true, true});
    for (std::size_t i = 1; i < e.people.size(); ++i) EXPECT_TRUE(h.JoinByName(*e.people[i], code));
    e.people[0]->Send(wire::RaiseEvent{18, std::nullopt});  // computers fill the seats left
    e.people[0]->Send(wire::SetRoomFlags{false, true});
    auto seats = h.Expect<wire::MatchSeats>(*e.people[0]);
    EXPECT_TRUE(seats);
    e.seats = seats.value_or(wire::MatchSeats{});
    EXPECT_TRUE(h.PumpUntil([&] { return e.people[0]->Count<wire::MatchEnded>() > 0; }, 20));
    h.Pump(0.05);
    for (TestClient* p : e.people) p->inbox.clear();
    return e;
}

int SeatOf(const wire::MatchSeats& m, const std::string& name) {
    for (std::size_t s = 0; s < m.seats.size(); ++s)
        if (m.seats[s].nickName == name) return static_cast<int>(s);
    return -1;
}

}  // namespace

TEST(RelayRematch, WhenEveryPlayerAcceptsTheSameSeatsPlayAgainInANewRoomForThemAlone) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 1000; });
    auto e = PlayToTheEnd(h, "515151");
    TestClient& ann = *e.people[0];
    TestClient& bob = *e.people[1];

    ann.Send(wire::Rematch{true});
    for (TestClient* p : e.people) {
        auto offer = h.Expect<wire::RematchOffer>(*p);
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->accepted, std::vector<std::int32_t>{SeatOf(e.seats, "Ann")});
    }
    ann.Send(wire::Rematch{true});  // asked again: nothing new
    bob.Send(wire::Rematch{true});

    std::string name;
    for (TestClient* p : e.people) {
        auto joined = h.Expect<wire::JoinedRoom>(*p);
        ASSERT_TRUE(joined);
        EXPECT_NE(joined->room.name, e.room);
        EXPECT_EQ(joined->room.players.size(), 2u);
        EXPECT_EQ(engine::room::GetInt(joined->room.properties, "betAmount"), 10);
        EXPECT_FALSE(joined->room.properties.count("StartTime")) << "the old match's start";
        name = joined->room.name;
        auto again = h.Expect<wire::MatchSeats>(*p);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->mode, e.seats.mode);
        EXPECT_EQ(again->seats, e.seats.seats) << "the same people and computers, in the same seats";
        EXPECT_NE(again->commitment, e.seats.commitment) << "new dice";
    }
    // Bob's ask was told; Ann's repeated one was not.
    EXPECT_EQ(ann.Count<wire::RematchOffer>(), 1);
    EXPECT_EQ(ann.Take<wire::RematchOffer>()->accepted.size(), 2u);
    // The new match runs as any other, and nobody else can reach its room.
    EXPECT_TRUE(h.PumpUntil([&] {
        for (auto& m : bob.inbox)
            if (auto* ev = std::get_if<wire::Event>(&m); ev && ev->code == 22 && ev->sender == 0) return true;
        return false;
    }));
    EXPECT_EQ(h.JoinByName(h.Player("Eve"), name), std::nullopt);
    EXPECT_EQ(h.relay->RoomCount(), 1u) << "the old room ended when its players moved";
}

// However the offer ends, every player still there is told why and by whom,
// and a later ask is refused with the same reason.
TEST(RelayRematch, APlayerWhoDeclinesOrLeavesEndsTheOfferForEverybody) {
    struct Case {
        const char* what;
        std::function<void(RelayHarness&, TestClient& bob)> act;
        Reason why;
    };
    std::vector<Case> cases = {
        {"declines", [](auto&, TestClient& bob) { bob.Send(wire::Rematch{false}); }, Reason::RematchDeclined},
        {"leaves", [](auto&, TestClient& bob) { bob.Send(wire::LeaveRoom{false}); }, Reason::RematchLeft},
        {"drops", [](auto&, TestClient& bob) { bob.Drop(); }, Reason::RematchLeft},
    };
    int room = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelayHarness h([](RelayConfig& cfg) {
            cfg.timeScale = 1000;
            cfg.peerTimeoutMinMs = cfg.peerTimeoutMaxMs = 300;
        });
        auto e = PlayToTheEnd(h, std::to_string(616161 + room++));
        TestClient& ann = *e.people[0];
        ann.Send(wire::Rematch{true});
        ASSERT_TRUE(h.Expect<wire::RematchOffer>(ann));
        c.act(h, *e.people[1]);
        auto off = h.Expect<wire::RematchOff>(ann, 5);
        ASSERT_TRUE(off);
        EXPECT_EQ(off->reason, c.why);
        EXPECT_EQ(off->seat, SeatOf(e.seats, "Bob"));
        ann.Send(wire::Rematch{true});
        auto refused = h.Expect<wire::Rejected>(ann);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->request, wire::Code::Rematch);
        EXPECT_EQ(refused->reason, c.why);
        EXPECT_EQ(ann.Count<wire::JoinedRoom>(), 0);
    }
}

TEST(RelayRematch, NoRematchIsOfferedBeforeTheEndOrAfterAPlayerLeftTheMatch) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 1000; });
    // Before the end.
    TestClient& dee = h.Player("Dee");
    h.Create(dee, "717171", {2, Table{{"SelectedMode", std::string("Classic")}}, {}, true, true, true});
    TestClient& fay = h.Player("Fay");
    ASSERT_TRUE(h.JoinByName(fay, "717171"));
    dee.Send(wire::SetRoomFlags{false, true});
    ASSERT_TRUE(h.Expect<wire::MatchSeats>(dee));
    dee.Send(wire::Rematch{true});
    auto early = h.Expect<wire::Rejected>(dee);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->reason, Reason::WrongState);

    // Cid left during the match: the end says at once that there is no rematch.
    RelayHarness h2([](RelayConfig& c) { c.timeScale = 1000; });
    TestClient* ann = nullptr;
    Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("4")}};
    std::vector<TestClient*> people = {&h2.Player("Ann"), &h2.Player("Bob"), &h2.Player("Cid")};
    ann = people[0];
    h2.Create(*ann, "818181", {4, props, {}, true, true, true});
    for (int i = 1; i < 3; ++i) ASSERT_TRUE(h2.JoinByName(*people[i], "818181"));
    ann->Send(wire::RaiseEvent{18, std::nullopt});
    ann->Send(wire::SetRoomFlags{false, true});
    auto seats = h2.Expect<wire::MatchSeats>(*ann);
    ASSERT_TRUE(seats);
    people[2]->Send(wire::LeaveRoom{false});
    ASSERT_TRUE(h2.PumpUntil([&] { return ann->Count<wire::MatchEnded>() > 0; }, 20));
    auto off = h2.Expect<wire::RematchOff>(*ann);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->reason, Reason::RematchLeft);
    EXPECT_EQ(off->seat, SeatOf(*seats, "Cid"));
}
