// Relay nodes sharing one directory in a real redis-server: players on
// different nodes meet, codes stay unique, a dead node's rooms vanish and a
// stalled node cannot take back a code that moved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RelayHarness.h"
#include "common/RedisServer.h"
#include "common/ServerProcess.h"

using namespace relay_test;
using testing_support::RedisServer;
using testing_support::ServerProcess;

namespace {

// crossrace-relay as a node of the cluster, on a free port, signing players
// in by their development tokens.
std::unique_ptr<ServerProcess> StartNode(const RedisServer& redis, const std::string& name,
                                         std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--no-token-check", "--redis", redis.Address(),
                                  "--node", name, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ServerProcess>(CROSSRACE_RELAY_BIN, args);
}

// The port of the node's "listening on HOST:PORT (...)" line.
std::uint16_t PortOf(const ServerProcess& node) {
    const std::string& at = node.address();
    auto colon = at.find(':');
    return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::atoi(at.c_str() + colon + 1));
}

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(enet_initialize(), 0);
        ASSERT_TRUE(redis.ready()) << "redis-server did not start";
        a = StartNode(redis, "a");
        b = StartNode(redis, "b");
        ASSERT_TRUE(a->ready() && b->ready()) << "a node did not start";
        // Both nodes have written themselves once, so each knows the other.
        ASSERT_TRUE(Until([&] { return redis.Command({"EXISTS", "node:a"}) == "1" &&
                                       redis.Command({"EXISTS", "node:b"}) == "1"; }));
    }

    // Services every client until `done` or the timeout (seconds).
    bool Until(const std::function<bool()>& done, double timeout = 5) {
        double end = Now() + timeout;
        while (!done()) {
            if (Now() > end) return false;
            for (auto& c : clients_) c->Service();
            usleep(1000);
        }
        return true;
    }

    // A client signed in on the node at `port` as `player`.
    TestClient& Player(std::uint16_t port, const std::string& player) {
        clients_.push_back(std::make_unique<TestClient>(port));
        TestClient& c = *clients_.back();
        EXPECT_TRUE(Until([&] { return c.connected; }));
        c.Send(wire::Hello{wire::kProtocolVersion, player});
        EXPECT_TRUE(Until([&] { return c.Count<wire::Welcome>() > 0; })) << player << " was not admitted";
        c.Take<wire::Welcome>();
        return c;
    }

    template <class T>
    std::optional<T> Expect(TestClient& c, double timeout = 5) {
        Until([&] { return c.Count<T>() > 0; }, timeout);
        return c.Take<T>();
    }

    // The answer to a room request: joined, failed, or sent elsewhere.
    std::variant<std::monostate, wire::JoinedRoom, wire::JoinFailed, wire::Redirect> Answer(TestClient& c) {
        Until([&] {
            return c.Count<wire::JoinedRoom>() + c.Count<wire::JoinFailed>() + c.Count<wire::Redirect>() > 0;
        });
        if (auto m = c.Take<wire::JoinedRoom>()) return *m;
        if (auto m = c.Take<wire::JoinFailed>()) return *m;
        if (auto m = c.Take<wire::Redirect>()) return *m;
        return {};
    }

    RedisServer redis;
    std::unique_ptr<ServerProcess> a, b;
    std::vector<std::unique_ptr<TestClient>> clients_;
};

const wire::RoomOptions kFourSeats{4, {{"SelectedMode", std::string("Classic")}, {"BetAmount", std::string("0")}},
                                   {"SelectedMode", "BetAmount"}, true, true, true};
const engine::room::Table kExpected{{"SelectedMode", std::string("Classic")}, {"BetAmount", std::string("0")}};

}  // namespace

// A player sent to another node gets there by the Redirect alone: sign in
// on that node with the same token, join the room it names.
TEST_F(ClusterTest, PlayersOnDifferentNodesMeetByRandomJoinAndByCode) {
    struct Case {
        const char* what;
        std::function<void(TestClient&)> make;   // on node a
        std::function<void(TestClient&)> find;   // on node b
    };
    std::vector<Case> cases = {
        {"random join", [](TestClient& c) { c.Send(wire::JoinOrCreateRoom{kExpected, kFourSeats}); },
         [](TestClient& c) { c.Send(wire::JoinOrCreateRoom{kExpected, kFourSeats}); }},
        {"private code", [](TestClient& c) { c.Send(wire::CreateRoom{"123456", kFourSeats}); },
         [](TestClient& c) { c.Send(wire::JoinRoom{"123456"}); }},
    };
    int n = 0;
    for (auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::string first = "pfirst0" + std::to_string(++n), second = "psecond" + std::to_string(n);
        TestClient& maker = Player(PortOf(*a), first);
        test.make(maker);
        auto made = Expect<wire::JoinedRoom>(maker);
        ASSERT_TRUE(made);
        const std::string room = made->room.name;
        // The room reaches the directory within its push interval.
        ASSERT_TRUE(Until([&] {
            return redis.Command({"EXISTS", "room:" + room}) == "1" || redis.Command({"EXISTS", "code:" + room}) == "1";
        }));

        TestClient& seeker = Player(PortOf(*b), second);
        test.find(seeker);
        auto answer = Answer(seeker);
        auto* to = std::get_if<wire::Redirect>(&answer);
        ASSERT_TRUE(to) << "no Redirect to the room's node";
        EXPECT_EQ(to->port, PortOf(*a));
        EXPECT_EQ(to->room, room);
        EXPECT_EQ(to->reason, wire::Reason::RoomElsewhere);

        TestClient& moved = Player(static_cast<std::uint16_t>(to->port), second);
        moved.Send(wire::JoinRoom{to->room});
        auto joined = Expect<wire::JoinedRoom>(moved);
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->room.players.size(), 2u);
        ASSERT_TRUE(Expect<wire::PlayerEntered>(maker));
        // The reservation is used up on arrival.
        EXPECT_EQ(redis.Command({"ZCARD", "resv:" + room}), "0");
        // The player's connection to b ends: one sign-in across nodes.
        EXPECT_TRUE(Until([&] { return seeker.disconnected; }));
        maker.Send(wire::LeaveRoom{});
        moved.Send(wire::LeaveRoom{});
        Until([&] { return maker.Count<wire::LeftRoom>() && moved.Count<wire::LeftRoom>(); });
    }
}

TEST_F(ClusterTest, ACodeIsNeverGivenToTwoRooms) {
    std::vector<TestClient*> askers;
    for (int i = 0; i < 6; ++i)
        askers.push_back(&Player(i % 2 ? PortOf(*b) : PortOf(*a), "prace00" + std::to_string(i)));
    for (auto* c : askers) c->Send(wire::CreateRoom{"777777", kFourSeats});
    int made = 0, taken = 0;
    for (auto* c : askers) {
        auto answer = Answer(*c);
        made += std::holds_alternative<wire::JoinedRoom>(answer);
        if (auto* f = std::get_if<wire::JoinFailed>(&answer)) taken += f->error == wire::JoinError::NameTaken;
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(taken, 5);
}

TEST_F(ClusterTest, AKilledNodesRoomsVanishWithinThreeSecondsAndTheOthersPlayOn) {
    TestClient& lone = Player(PortOf(*a), "plone001");
    lone.Send(wire::CreateRoom{"", kFourSeats});
    auto doomed = Expect<wire::JoinedRoom>(lone);
    ASSERT_TRUE(doomed);
    TestClient& q1 = Player(PortOf(*b), "pplay001");
    TestClient& q2 = Player(PortOf(*b), "pplay002");
    auto survivor = [&] {
        q1.Send(wire::CreateRoom{"", kFourSeats});
        return Expect<wire::JoinedRoom>(q1);
    }();
    ASSERT_TRUE(survivor);
    q2.Send(wire::JoinRoom{survivor->room.name});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(q2));
    // A lobby on b lists the room of a.
    TestClient& watcher = Player(PortOf(*b), "pwatch01");
    watcher.Send(wire::JoinLobby{});
    auto listed = [&](bool removed) {
        for (auto& m : watcher.inbox)
            if (auto* u = std::get_if<wire::RoomListUpdate>(&m))
                for (auto& e : u->entries)
                    if (e.name == doomed->room.name && e.removed == removed) return true;
        return false;
    };
    ASSERT_TRUE(Until([&] { return listed(false); })) << "b's lobby never listed a's room";
    // Counts are every node's: one player on a, three on b.
    auto counted = [&](int players) {
        for (auto& m : watcher.inbox)
            if (auto* c = std::get_if<wire::Counts>(&m); c && c->playersOnline == players) return true;
        return false;
    };
    EXPECT_TRUE(Until([&] { return counted(4); })) << "b's lobby did not count a's player";

    a->Stop(SIGKILL);
    double killed = Now();
    ASSERT_TRUE(Until([&] {
        return redis.Command({"EXISTS", "node:a"}) == "0" && redis.Command({"EXISTS", "room:" + doomed->room.name}) == "0";
    }, 4));
    EXPECT_LE(Now() - killed, 3.2) << "a's entries outlived their lease";
    EXPECT_TRUE(Until([&] { return listed(true); }, 3)) << "b's lobby still lists the dead node's room";
    EXPECT_TRUE(Until([&] { return counted(3); }, 3)) << "b's lobby still counts the dead node's player";

    q1.Send(wire::RaiseEvent{30, engine::room::Table{{"line", std::string("still here")}}});
    auto heard = Expect<wire::Event>(q2);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->code, 30);
}

// a stops (as a process the system froze) past its lease: its code lapses
// and b gives it to a new room. Woken, a's heartbeat is refused by the
// code's epoch: the code stays b's, and a sends its seekers there.
TEST_F(ClusterTest, ANodeStalledPastItsLeaseCannotTakeBackTheCodeThatMoved) {
    TestClient& owner = Player(PortOf(*a), "pstall01");
    owner.Send(wire::CreateRoom{"424242", kFourSeats});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(owner));
    ASSERT_EQ(redis.Command({"HGET", "code:424242", "node"}), "a");

    ASSERT_EQ(kill(a->pid(), SIGSTOP), 0);
    bool lapsed = Until([&] { return redis.Command({"EXISTS", "code:424242"}) == "0"; }, 5);
    TestClient& taker = Player(PortOf(*b), "ptake001");
    taker.Send(wire::CreateRoom{"424242", kFourSeats});
    auto answer = Answer(taker);
    kill(a->pid(), SIGCONT);
    ASSERT_TRUE(lapsed);
    ASSERT_TRUE(std::holds_alternative<wire::JoinedRoom>(answer)) << "b could not have the lapsed code";
    const std::string epoch = redis.Command({"HGET", "code:424242", "epoch"});

    // Once a has heard the directory's answer, its own seekers go to b.
    std::optional<wire::Redirect> to;
    for (int i = 0; !to && i < 40; ++i) {
        TestClient& seeker = Player(PortOf(*a), "pseek" + std::to_string(100 + i));
        seeker.Send(wire::JoinRoom{"424242"});
        auto reply = Answer(seeker);
        if (auto* r = std::get_if<wire::Redirect>(&reply)) to = *r;
    }
    ASSERT_TRUE(to) << "a kept answering for the code it lost";
    EXPECT_EQ(to->port, PortOf(*b));
    EXPECT_EQ(redis.Command({"HGET", "code:424242", "node"}), "b");
    EXPECT_EQ(redis.Command({"HGET", "code:424242", "epoch"}), epoch);
}

// A full node sends a newcomer to a node with room; the one it holds stays.
TEST_F(ClusterTest, AFullNodeSendsNewcomersToANodeWithRoomAsBusy) {
    auto full = StartNode(redis, "c", {"--capacity", "1"});
    ASSERT_TRUE(full->ready());
    // c has read the others once: it knows where to send people.
    ASSERT_TRUE(Until([&] { return redis.Command({"EXISTS", "node:c"}) == "1"; }));
    TestClient& first = Player(PortOf(*full), "pfull001");
    clients_.push_back(std::make_unique<TestClient>(PortOf(*full)));
    TestClient& second = *clients_.back();
    ASSERT_TRUE(Until([&] { return second.connected; }));
    std::optional<wire::Redirect> to;
    // Until c has read which nodes have room, it can only refuse.
    for (int i = 0; !to && i < 10; ++i) {
        auto& again = i == 0 ? second : *clients_.emplace_back(std::make_unique<TestClient>(PortOf(*full)));
        ASSERT_TRUE(Until([&] { return again.connected; }));
        again.Send(wire::Hello{wire::kProtocolVersion, "pfull002"});
        ASSERT_TRUE(Until([&] { return again.disconnected; }));
        EXPECT_EQ(again.disconnectReason, static_cast<std::uint32_t>(wire::Reason::Busy));
        EXPECT_EQ(again.Count<wire::Welcome>(), 0);
        to = again.Take<wire::Redirect>();
        if (!to) usleep(200000);
    }
    ASSERT_TRUE(to) << "c never named a node with room";
    EXPECT_EQ(to->reason, wire::Reason::Busy);
    EXPECT_TRUE(to->port == PortOf(*a) || to->port == PortOf(*b));
    EXPECT_TRUE(to->room.empty());
    first.Send(wire::TimeRequest{1});
    EXPECT_TRUE(Expect<wire::TimeReply>(first)) << "the player c holds lost its place";
}

// A draining node makes no room, sends a creator to another node, lets its
// room play on, and ends when that room does.
TEST_F(ClusterTest, ADrainingNodeSendsCreatorsElsewhereAndEndsWithItsLastRoom) {
    TestClient& host = Player(PortOf(*a), "pdrain01");
    TestClient& guest = Player(PortOf(*a), "pdrain02");
    host.Send(wire::CreateRoom{"", kFourSeats});
    auto room = Expect<wire::JoinedRoom>(host);
    ASSERT_TRUE(room);
    guest.Send(wire::JoinRoom{room->room.name});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(guest));

    ASSERT_EQ(kill(a->pid(), SIGUSR1), 0);
    ASSERT_TRUE(Until([&] { return redis.Command({"HGET", "node:a", "draining"}) == "1"; }));
    TestClient& creator = Player(PortOf(*a), "pdrain03");
    creator.Send(wire::CreateRoom{"", kFourSeats});
    auto answer = Answer(creator);
    auto* to = std::get_if<wire::Redirect>(&answer);
    ASSERT_TRUE(to) << "a draining node made a room";
    EXPECT_EQ(to->port, PortOf(*b));
    EXPECT_EQ(to->reason, wire::Reason::Draining);

    host.Send(wire::RaiseEvent{30, std::nullopt});
    EXPECT_TRUE(Expect<wire::Event>(guest)) << "the room stopped while draining";
    host.Send(wire::LeaveRoom{});
    guest.Send(wire::LeaveRoom{});
    EXPECT_TRUE(Until([&] { return host.disconnected && guest.disconnected; }, 5)) << "a did not end";
    int status = -1;
    EXPECT_TRUE(Until([&] { return waitpid(a->pid(), &status, WNOHANG) == a->pid(); }, 5));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Nothing but the lease removes a live node's entries: deleted by mistake,
// they are written again with the next heartbeat.
TEST_F(ClusterTest, EntriesDeletedByMistakeComeBackWithinASecond) {
    TestClient& host = Player(PortOf(*a), "plost001");
    host.Send(wire::CreateRoom{"", kFourSeats});
    auto room = Expect<wire::JoinedRoom>(host);
    ASSERT_TRUE(room);
    TestClient& owner = Player(PortOf(*a), "plost002");
    owner.Send(wire::CreateRoom{"515151", kFourSeats});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(owner));
    const std::vector<std::string> keys{"node:a", "room:" + room->room.name, "code:515151"};
    ASSERT_TRUE(Until([&] {
        return std::all_of(keys.begin(), keys.end(), [&](auto& k) { return redis.Command({"EXISTS", k}) == "1"; });
    }));
    for (auto& k : keys) redis.Command({"DEL", k});
    double deleted = Now();
    for (auto& k : keys) {
        EXPECT_TRUE(Until([&] { return redis.Command({"EXISTS", k}) == "1"; }, 3)) << k << " did not come back";
        EXPECT_LE(Now() - deleted, 1.3) << k << " came back late";
    }
    EXPECT_EQ(redis.Command({"HGET", "code:515151", "node"}), "a");
}

// Watching by a private room's code asked at another node: that node sends the
// watcher to the match's node, where the same request is answered.
TEST_F(ClusterTest, AMatchIsWatchedByItsCodeAskedAtAnotherNode) {
    TestClient& host = Player(PortOf(*a), "pmatch01");
    TestClient& guest = Player(PortOf(*a), "pmatch02");
    host.Send(wire::CreateRoom{"616161", kFourSeats});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(host));
    guest.Send(wire::JoinRoom{"616161"});
    ASSERT_TRUE(Expect<wire::JoinedRoom>(guest));
    host.Send(wire::SetRoomFlags{false, true});
    ASSERT_TRUE(Expect<wire::MatchSeats>(host)) << "the match did not start";

    TestClient& asking = Player(PortOf(*b), "pwatch02");
    asking.Send(wire::WatchRoom{"616161"});
    auto to = Expect<wire::Redirect>(asking);
    ASSERT_TRUE(to) << "b did not send the watcher on";
    EXPECT_EQ(to->port, PortOf(*a));
    EXPECT_TRUE(to->room.empty()) << "a watcher asks again, it joins nothing";
    TestClient& watcher = Player(static_cast<std::uint16_t>(to->port), "pwatch02");
    watcher.Send(wire::WatchRoom{"616161"});
    EXPECT_TRUE(Expect<wire::Watching>(watcher));

    // A code no node holds is answered where it was asked.
    TestClient& lost = Player(PortOf(*b), "pwatch03");
    lost.Send(wire::WatchRoom{"000000"});
    auto none = Expect<wire::JoinFailed>(lost);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->request, wire::Code::WatchRoom);
    EXPECT_EQ(none->error, wire::JoinError::NoSuchRoom);
}
