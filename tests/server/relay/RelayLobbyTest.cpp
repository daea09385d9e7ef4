// Matchmaking on the relay: join-or-create, private rooms, the allowances
// that are the account's and not the connection's, and shared addresses.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "RelayHarness.h"

using namespace relay_test;
using engine::room::Table;
using wire::Code;
using wire::JoinError;

namespace {

const std::vector<std::string> kPublicKeys = {"SelectedMode", "NumberOfPlayers", "BetAmount", "tournament_id",
                                              "room_no"};

Table Expected(const std::string& roomNo = "1", const std::string& bet = "10") {
    return {{"SelectedMode", std::string("Classic")},
            {"NumberOfPlayers", std::string("2")},
            {"BetAmount", bet},
            {"tournament_id", std::string("0")},
            {"room_no", roomNo}};
}

wire::RoomOptions Options(const Table& properties, int seats = 2) {
    return {seats, properties, kPublicKeys, true, true, true};
}

wire::JoinOrCreateRoom Search(const std::string& roomNo = "1", int seats = 2) {
    return {Expected(roomNo), Options(Expected(roomNo), seats)};
}

// What one request came to: the room joined, or why not.
struct Outcome {
    std::optional<wire::RoomState> room;
    std::optional<wire::JoinFailed> failed;
};

Outcome Answer(RelayHarness& h, TestClient& c) {
    h.PumpUntil([&] { return c.Count<wire::JoinedRoom>() + c.Count<wire::JoinFailed>() > 0; });
    Outcome out;
    if (auto j = c.Take<wire::JoinedRoom>()) out.room = j->room;
    out.failed = c.Take<wire::JoinFailed>();
    return out;
}

// Every room name seen in the list updates a lobby member got so far.
std::set<std::string> Listed(const TestClient& watcher) {
    std::set<std::string> names;
    for (auto& m : watcher.inbox)
        if (auto* u = std::get_if<wire::RoomListUpdate>(&m))
            for (auto& e : u->entries) names.insert(e.name);
    return names;
}

}  // namespace

// Two who search for the same room at the same moment, or 100 +- 50 ms apart,
// end in one room: the relay decides join or create in one step.
TEST(RelayJoinOrCreate, AHundredPairsSearchingAtOnceAllMeet) {
    constexpr int kPairs = 100;
    RelayHarness h;
    std::vector<TestClient*> players;
    for (int i = 0; i < 2 * kPairs; ++i) players.push_back(&h.Player("Player" + std::to_string(i)));
    std::mt19937 random(7);
    for (double spread : {0.0, 0.1}) {
        SCOPED_TRACE(spread);
        // Pair k searches for room number k; each player's request leaves at
        // its own moment within the spread.
        std::multimap<double, int> sends;
        for (int i = 0; i < 2 * kPairs; ++i)
            sends.emplace(std::uniform_real_distribution<double>(0, spread)(random), i);
        double start = Now();
        for (auto& [at, i] : sends) {
            while (Now() - start < at) h.Pump(0.001);
            players[std::size_t(i)]->Send(Search(std::to_string(spread) + "/" + std::to_string(i / 2)));
        }
        ASSERT_TRUE(h.PumpUntil(
            [&] {
                return std::all_of(players.begin(), players.end(),
                                   [](TestClient* p) { return p->Count<wire::JoinedRoom>() > 0; });
            },
            10));
        for (int k = 0; k < kPairs; ++k) {
            auto a = players[std::size_t(2 * k)]->Take<wire::JoinedRoom>();
            auto b = players[std::size_t(2 * k + 1)]->Take<wire::JoinedRoom>();
            EXPECT_EQ(a->room.name, b->room.name) << "pair " << k;
        }
        EXPECT_EQ(h.relay->RoomCount(), std::size_t(kPairs));
        for (TestClient* p : players) p->Send(wire::LeaveRoom{false});
        ASSERT_TRUE(h.PumpUntil([&] { return h.relay->RoomCount() == 0; }));
    }
}

TEST(RelayJoinOrCreate, JoinsAMatchCreatesOtherwiseAndRefusesARoomNobodyCouldFind) {
    enum class Then { Joins, Creates, BadOptions };
    struct Case {
        const char* what;
        wire::JoinOrCreateRoom search;
        Then then;
    };
    auto with = [](std::function<void(wire::JoinOrCreateRoom&)> change) {
        auto s = Search();
        change(s);
        return s;
    };
    std::vector<Case> cases = {
        {"the same search", Search(), Then::Joins},
        {"another room number", Search("2"), Then::Creates},
        {"another seat count", Search("1", 3), Then::Creates},
        {"a stake of 10.0 is not 10", with([](auto& s) { s.expected["BetAmount"] = std::string("10.0"); }),
         Then::BadOptions},
        {"options that differ from the search",
         with([](auto& s) { s.options.properties["BetAmount"] = std::string("20"); }), Then::BadOptions},
        {"an expected key the lobby does not list", with([](auto& s) { s.options.lobbyKeys.pop_back(); }),
         Then::BadOptions},
        {"a hidden room", with([](auto& s) { s.options.visible = false; }), Then::BadOptions},
        {"a closed room", with([](auto& s) { s.options.open = false; }), Then::BadOptions},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        RelayHarness h;
        TestClient& first = h.Player("Ann");
        first.Send(Search());
        auto made = Answer(h, first);
        ASSERT_TRUE(made.room);
        EXPECT_EQ(made.room->players.size(), 1u);
        EXPECT_EQ(made.room->properties, Expected());
        EXPECT_EQ(made.room->name[0], '#');

        TestClient& seeker = h.Player("Bob");
        seeker.Send(k.search);
        auto got = Answer(h, seeker);
        switch (k.then) {
            case Then::Joins:
                ASSERT_TRUE(got.room);
                EXPECT_EQ(got.room->name, made.room->name);
                EXPECT_EQ(got.room->actor, 2);
                break;
            case Then::Creates:
                ASSERT_TRUE(got.room);
                EXPECT_NE(got.room->name, made.room->name);
                EXPECT_EQ(got.room->actor, 1);
                break;
            case Then::BadOptions:
                ASSERT_TRUE(got.failed);
                EXPECT_EQ(got.failed->request, Code::JoinOrCreateRoom);
                EXPECT_EQ(got.failed->error, JoinError::BadOptions);
                break;
        }
    }
}

// A full room is no match: the next searcher gets a room of its own.
TEST(RelayJoinOrCreate, AFullRoomIsPassedOver) {
    RelayHarness h;
    std::vector<std::string> rooms;
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        TestClient& c = h.Player(name);
        c.Send(Search());
        auto got = Answer(h, c);
        ASSERT_TRUE(got.room) << name;
        rooms.push_back(got.room->name);
    }
    EXPECT_EQ(rooms[0], rooms[1]);
    EXPECT_NE(rooms[2], rooms[0]);
}

// Signing in again gives no fresh allowance of rooms; joining a room that is
// there needs none, and another account has its own.
TEST(RelayJoinOrCreate, RoomCreationsAreCountedPerAccountNotPerConnection) {
    RelayHarness h;
    h.web.Add("token-ann", "p555555555", "Ann");
    TestClient* ann = &h.Connect("token-ann");
    for (int i = 0; i < int(wire::kRoomCreationsPerMinute); ++i) {
        ann->Send(Search("ann" + std::to_string(i)));
        ASSERT_TRUE(Answer(h, *ann).room) << i;
        ann->Send(wire::LeaveRoom{false});
        ASSERT_TRUE(h.Expect<wire::LeftRoom>(*ann)) << i;
    }
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        if (again) ann = &h.Connect("token-ann");
        ann->Send(Search("one more"));
        auto refused = Answer(h, *ann);
        ASSERT_TRUE(refused.failed);
        EXPECT_EQ(refused.failed->request, Code::JoinOrCreateRoom);
        EXPECT_EQ(refused.failed->error, JoinError::TooManyRooms);
    }
    TestClient& bob = h.Player("Bob");
    bob.Send(Search("bob"));
    ASSERT_TRUE(Answer(h, bob).room);
    ann->Send(Search("bob"));
    auto joined = Answer(h, *ann);
    ASSERT_TRUE(joined.room);
    EXPECT_EQ(joined.room->actor, 2);
}

// A room made with a name (a private room's code) is reached by that name
// only, even when it carries every property a public search expects.
TEST(RelayPrivateRooms, AreNeverListedNorFoundByARandomJoin) {
    RelayHarness h;
    TestClient& watcher = h.Player("Watcher");
    watcher.Send(wire::JoinLobby{});
    ASSERT_TRUE(h.Expect<wire::LobbyJoined>(watcher));
    TestClient& owner = h.Player("Ann");
    Table props = Expected();
    props["betAmount"] = std::int32_t{50};
    auto lookalike = Options(props);
    lookalike.lobbyKeys.push_back("betAmount");
    h.Create(owner, "012345", lookalike);

    struct Case {
        const char* what;
        wire::ClientMessage request;
    };
    for (auto& k : {Case{"random join asking nothing", wire::JoinRandomRoom{{}, 0}},
                    Case{"random join asking its properties", wire::JoinRandomRoom{Expected(), 2}},
                    Case{"join-or-create with its properties", Search()}}) {
        SCOPED_TRACE(k.what);
        TestClient& seeker = h.Player("Seeker");
        seeker.Send(k.request);
        auto got = Answer(h, seeker);
        if (got.room)
            EXPECT_NE(got.room->name, "012345");
        else
            EXPECT_EQ(got.failed->error, JoinError::NoMatchFound);
    }
    // By its code it is found, with its stake among the properties.
    TestClient& friend_ = h.Player("Pat");
    auto joined = h.JoinByName(friend_, "012345");
    ASSERT_TRUE(joined);
    EXPECT_EQ(engine::room::GetInt(joined->properties, "betAmount"), 50);

    // The list has the public room the last search made, never the private one,
    // also for a newcomer to the lobby.
    TestClient& late = h.Player("Late");
    late.Send(wire::JoinLobby{});
    ASSERT_TRUE(h.Expect<wire::Counts>(late));
    h.Pump(2 * wire::kRoomListIntervalSeconds);
    for (TestClient* c : {&watcher, &late}) {
        auto names = Listed(*c);
        EXPECT_EQ(names.count("012345"), 0u);
        EXPECT_EQ(names.size(), 1u);
    }
}

// Off loopback every player behind one NAT shares an address: far more than
// a handful of them are let in and served.
TEST(RelayAddresses, ManyPlayersFromOneAddressAreServed) {
    RelayHarness h([](RelayConfig& c) { c.host = "0.0.0.0"; });  // clients still come from 127.0.0.1
    constexpr int kPlayers = 48;
    std::vector<TestClient*> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(&h.Player("Player" + std::to_string(i)));
    for (int i = 0; i < kPlayers; ++i) players[std::size_t(i)]->Send(Search(std::to_string(i / 2)));
    ASSERT_TRUE(h.PumpUntil([&] {
        return std::all_of(players.begin(), players.end(), [](TestClient* p) { return p->Count<wire::JoinedRoom>(); });
    }));
    EXPECT_EQ(h.relay->ClientCount(), std::size_t(kPlayers));
    EXPECT_EQ(h.relay->RoomCount(), std::size_t(kPlayers / 2));
}
