// Watching a refereed match without a seat: by a private room's code or by a
// friend's id and watch key; watchers hear the match from its start, count in
// nothing and cannot act.
#include <gtest/gtest.h>

#include <algorithm>

#include "MatchFollower.h"
#include "RelayHarness.h"

using namespace relay_test;
using engine::room::Table;

namespace {

constexpr double kScale = 20;
const std::string kCode = "616161";

std::string Positions(const crossrace::rules::Match& m) {
    std::string out;
    for (int s = 0; s < m.SeatCount(); ++s) {
        for (int step : m.GetSeat(s).step) out += std::to_string(step) + ",";
        out += "/" + std::to_string(m.GetSeat(s).points) + ";";
    }
    return out + "turn=" + std::to_string(m.Turn());
}

// Two players in a private two-seat room, closed by the first, each following
// the match; the watchers of the test follow it too.
struct Watched {
    RelayHarness h{[](RelayConfig& c) { c.timeScale = kScale; }};
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    std::unique_ptr<MatchFollower> annView, bobView;
    std::vector<std::pair<TestClient*, std::unique_ptr<MatchFollower>>> watchers;

    Watched() {
        Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("2")}};
        h.Create(ann, kCode, {2, props, {}, true, true, true});
        EXPECT_TRUE(h.JoinByName(bob, kCode));
        ann.Send(wire::SetRoomFlags{false, true});
        annView = std::make_unique<MatchFollower>(h.Expect<wire::MatchSeats>(ann).value_or(wire::MatchSeats{}));
        bobView = std::make_unique<MatchFollower>(h.Expect<wire::MatchSeats>(bob).value_or(wire::MatchSeats{}));
    }
    void Follow() {
        annView->Follow(ann);
        bobView->Follow(bob);
        for (auto& [c, view] : watchers)
            if (view) view->Follow(*c);
    }
    bool Play(const std::function<bool()>& done, double timeout = 10) {
        return h.PumpUntil([&] { return Follow(), done(); }, timeout);
    }
    // A new signed-in client asks; it is answered with Watching or a refusal.
    TestClient& Ask(const wire::ClientMessage& request) {
        TestClient& w = h.Player("Watcher");
        w.Send(request);
        h.PumpUntil([&] {
            return w.Count<wire::MatchLog>() > 0 || w.Count<wire::JoinFailed>() > 0 || w.Count<wire::Rejected>() > 0;
        });
        return w;
    }
    // Asks, and follows the match from what it heard, in the order the relay put it.
    TestClient& Watch(const wire::ClientMessage& request) {
        TestClient& w = Ask(request);
        EXPECT_GE(w.inbox.size(), 5u);
        std::unique_ptr<MatchFollower> view;
        if (w.inbox.size() >= 5) {
            EXPECT_TRUE(std::holds_alternative<wire::Welcome>(w.inbox[0]));
            EXPECT_TRUE(std::holds_alternative<wire::Watching>(w.inbox[1]));
            auto* joined = std::get_if<wire::JoinedRoom>(&w.inbox[2]);
            EXPECT_TRUE(joined && joined->room.name == kCode && joined->room.players.size() == 2);
            auto* seats = std::get_if<wire::MatchSeats>(&w.inbox[3]);
            EXPECT_TRUE(seats && seats->yourSeat == -1 && seats->seats.size() == 2);
            EXPECT_TRUE(std::holds_alternative<wire::MatchLog>(w.inbox[4]));
            if (seats) view = std::make_unique<MatchFollower>(*seats);
        }
        watchers.emplace_back(&w, std::move(view));
        return w;
    }
    MatchFollower& ViewOf(std::size_t i) { return *watchers[i].second; }
};

std::string KeyOf(TestClient& c) {
    for (auto& m : c.inbox)
        if (auto* k = std::get_if<wire::WatchKey>(&m)) return k->key;
    return "";
}

}  // namespace

// Joining mid-match, the watcher's log and the live events after it are the
// match the players heard, whole, and its board stands where theirs stand.
TEST(RelayWatch, AWatcherJoiningMidMatchFollowsTheSameMatchAsThePlayers) {
    Watched t;
    ASSERT_TRUE(t.Play([&] { return t.annView->Heard().size() >= 10; }));
    t.Watch(wire::WatchRoom{kCode});
    ASSERT_TRUE(t.watchers[0].second);
    ASSERT_TRUE(t.Play([&] {
        return t.ViewOf(0).Heard().size() >= t.annView->Heard().size() && t.annView->Heard().size() >= 20;
    }));
    EXPECT_EQ(t.ViewOf(0).Heard(), t.annView->Heard());
    EXPECT_EQ(t.bobView->Heard(), t.annView->Heard());
    EXPECT_EQ(Positions(t.ViewOf(0).State()), Positions(t.annView->State()));
    ASSERT_TRUE(t.Play([&] { return t.ann.Count<wire::MatchEnded>() > 0; }, 60));
    ASSERT_TRUE(t.h.PumpUntil([&] { return t.watchers[0].first->Count<wire::MatchEnded>() > 0; }));
    EXPECT_EQ(t.watchers[0].first->Take<wire::MatchEnded>(), t.ann.Take<wire::MatchEnded>());
}

// A friend watches by the player's id and the key its seat was sent; any
// other key, or an id not in a match, gets the same answer, so the relay
// tells nobody without the key whether the player plays.
TEST(RelayWatch, ByPlayerIdOnlyWithTheKeyTheSeatsWereSent) {
    Watched t;
    std::string key = KeyOf(t.ann);
    ASSERT_EQ(key.size(), wire::kWatchKeyBytes);
    EXPECT_EQ(KeyOf(t.bob), key);
    std::string annId;
    for (auto& m : t.ann.inbox)
        if (auto* w = std::get_if<wire::Welcome>(&m)) annId = w->userId;

    std::string wrong = key;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const std::pair<const char*, wire::WatchPlayer> refused[] = {
        {"no key", {annId, ""}},
        {"a wrong key", {annId, wrong}},
        {"a player in no match", {"p999999999", key}},
    };
    std::string answer;
    for (auto& [what, request] : refused) {
        SCOPED_TRACE(what);
        TestClient& w = t.Ask(request);
        auto failed = w.Take<wire::JoinFailed>();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->request, wire::Code::WatchPlayer);
        if (answer.empty()) answer = failed->message;
        EXPECT_EQ(failed->message, answer);
        EXPECT_EQ(w.Count<wire::MatchLog>(), 0);
    }
    t.Watch(wire::WatchPlayer{annId, key});
    ASSERT_TRUE(t.watchers[0].second);
}

TEST(RelayWatch, APublicRoomIsNotWatchedByItsNameNorARoomBeforeItsMatch) {
    RelayHarness h;
    TestClient& ann = h.Player("Ann");
    auto state = h.Create(ann, "", {2, {}, {}, true, true, true});  // public: the relay names it
    h.Create(h.Player("Cyd"), "727272", {2, {}, {}, true, true, true});  // private, still open
    for (const std::string& name : {state.name, std::string("727272"), std::string("000000")}) {
        SCOPED_TRACE(name);
        TestClient& w = h.Player("Watcher");
        w.Send(wire::WatchRoom{name});
        auto failed = h.Expect<wire::JoinFailed>(w);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error, wire::JoinError::NoSuchRoom);
    }
}

// Sixteen watch; the seventeenth is told why, and takes a place freed by one
// who leaves. Watchers take no seat: the room stays as the players made it.
TEST(RelayWatch, AtMostSixteenWatchAndTheSeventeenthIsToldWhy) {
    Watched t;
    for (std::size_t i = 0; i < wire::kMaxWatchersPerRoom; ++i) t.Watch(wire::WatchRoom{kCode});
    TestClient& late = t.Ask(wire::WatchRoom{kCode});
    auto rejected = late.Take<wire::Rejected>();
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->request, wire::Code::WatchRoom);
    EXPECT_EQ(rejected->reason, wire::Reason::TooManyWatchers);
    EXPECT_EQ(late.Count<wire::MatchLog>(), 0);

    t.watchers[3].first->Send(wire::LeaveRoom{false});
    ASSERT_TRUE(t.h.Expect<wire::LeftRoom>(*t.watchers[3].first));
    late.Send(wire::WatchRoom{kCode});
    EXPECT_TRUE(t.h.Expect<wire::Watching>(late));
    EXPECT_EQ(t.ann.Count<wire::PlayerEntered>(), 1);  // Bob only
}

// Whatever a watcher asks of the match is refused to it alone, and the match
// the players hear is the one they would have heard without it; its going
// (a leave, a drop) is heard by nobody.
TEST(RelayWatch, AWatchersActionsAreRefusedAndItsGoingChangesNothing) {
    Watched t;
    ASSERT_TRUE(t.Play([&] { return t.annView->Heard().size() >= 4; }));
    TestClient& w = t.Watch(wire::WatchRoom{kCode});
    TestClient& dropped = t.Watch(wire::WatchRoom{kCode});
    ASSERT_TRUE(t.Play([&] { return t.ViewOf(0).Heard().size() == t.annView->Heard().size(); }));

    int turn = t.annView->State().Turn();
    const wire::ClientMessage actions[] = {
        wire::RaiseEvent{24, Table{{"PlayerIndex", turn}}},
        wire::RaiseEvent{23, Table{{"PlayerIndex", turn}, {"ClickedPawn", 0}, {"MoveValue", 6}}},
        wire::RaiseEvent{25, Table{{"PlayerTurn", turn}}},
        wire::RaiseEvent{30, Table{{"text", std::string("hello")}}},
        wire::SetProperties{Table{{"StartTime", -1e9}}},
        wire::SetRoomFlags{true, true},
    };
    for (auto& a : actions) w.Send(a);
    ASSERT_TRUE(t.Play([&] { return w.Count<wire::Rejected>() == 6; }));
    for (auto& m : w.inbox) {
        if (auto* r = std::get_if<wire::Rejected>(&m)) {
            EXPECT_EQ(r->reason, wire::Reason::WatcherOnly);
        }
    }
    EXPECT_FALSE(w.disconnected);

    dropped.Drop();
    w.Send(wire::LeaveRoom{false});
    ASSERT_TRUE(t.h.Expect<wire::LeftRoom>(w));
    ASSERT_TRUE(t.Play([&] { return t.ann.Count<wire::MatchEnded>() > 0 && t.bob.Count<wire::MatchEnded>() > 0; }, 60));
    EXPECT_EQ(t.bobView->Heard(), t.annView->Heard());
    for (TestClient* p : {&t.ann, &t.bob}) {
        EXPECT_EQ(p->Count<wire::PlayerLeft>(), 0);
        EXPECT_EQ(p->Count<wire::Rejected>(), 0);
        EXPECT_EQ(p->Count<wire::PropertiesChanged>(), 1);  // the relay's start time only
        EXPECT_EQ(p->Count<wire::RoomFlagsChanged>(), 1);   // Ann's close only
        for (auto& m : p->inbox) {
            if (auto* e = std::get_if<wire::Event>(&m)) {
                EXPECT_EQ(e->sender, 0) << int(e->code);
            }
        }
    }
}

// The last player out ends the room: its watchers are let go.
TEST(RelayWatch, WatchersAreLetGoWhenTheRoomEnds) {
    Watched t;
    TestClient& w = t.Watch(wire::WatchRoom{kCode});
    t.ann.Send(wire::LeaveRoom{false});
    t.bob.Send(wire::LeaveRoom{false});
    EXPECT_TRUE(t.h.Expect<wire::LeftRoom>(w));
    EXPECT_EQ(t.h.relay->RoomCount(), 0u);
    w.Send(wire::RaiseEvent{24, Table{}});
    auto rejected = t.h.Expect<wire::Rejected>(w);
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->reason, wire::Reason::WrongState);
}
