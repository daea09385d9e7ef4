#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>

#include "RelayHarness.h"
#include "common/FreePort.h"

using namespace relay_test;
using engine::room::Table;
using engine::room::Value;
using wire::JoinError;
using wire::Bytes;
using wire::Reason;

namespace {

// The properties a public room lists in the lobby. They match the keys of PublicProperties, so
// anything a test adds beyond them is set but not listed.
const std::vector<std::string> kPublicKeys = {"SelectedMode", "NumberOfPlayers", "BetAmount", "tournament_id", "room_no"};

// The bet is a Value, not a string, so a test can pass "10", 10 or 10.0 and see that the kind
// matters.
Table PublicProperties(Value bet) {
    return {{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("4")}, {"BetAmount", bet},
            {"tournament_id", std::string("0")},      {"room_no", std::string("1")}};
}

wire::RoomOptions PublicRoom(Value bet = std::string("10"), int seats = 4) {
    return {seats, PublicProperties(bet), kPublicKeys, true, true, true};
}

// Players of these names in one room named `code` (the relay names it when
// `code` is empty, and only such a room is listed); the first made it.
std::vector<TestClient*> Seated(RelayHarness& h, const std::string& code, std::initializer_list<const char*> names,
                                std::string* named = nullptr) {
    std::vector<TestClient*> out;
    for (const char* n : names) out.push_back(&h.Player(n));
    std::string name = h.Create(*out[0], code, PublicRoom()).name;
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_TRUE(h.JoinByName(*out[i], name)) << "player " << i;
    if (named) *named = name;
    return out;
}

}  // namespace

// ---- Signing in ------------------------------------------------------------

// The key is fetched once at start; each sign-in is checked with it alone.
TEST(RelayAuth, IdentityComesFromTheTicketCheckedWithoutAskingTheWebService) {
    RelayHarness h;
    h.web.Add("good", "p123456789012345", "Ann");
    TestClient& c = h.Connect("good");
    auto welcome = c.Take<wire::Welcome>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->userId, "p123456789012345");
    EXPECT_EQ(welcome->nickName, "Ann");
    EXPECT_EQ(welcome->playersOnline, 1);
    h.Player("Bob");
    EXPECT_EQ(h.web.KeyCalls(), 1);
}

TEST(RelayAuth, RefusalsCarryAReasonTheClientCanShow) {
    struct Case {
        const char* what;
        std::function<std::string(RelayHarness&)> ticket;  // nullptr: no Hello at all
        Reason reason;
        std::int32_t protocol = wire::kProtocolVersion;
    };
    auto now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    FakeTickets elsewhere;
    std::vector<Case> cases = {
        {"a long-lived token, not a ticket", [](auto&) { return std::string("nobody"); }, Reason::BadToken},
        {"empty", [](auto&) { return std::string(); }, Reason::BadToken},
        {"signed with another key", [&](auto&) { return elsewhere.Issue("p123456789", "Ann", now()); },
         Reason::BadToken},
        {"a payload changed after signing", [&](RelayHarness& h) {
             std::string t = h.web.Issue("p123456789", "Ann", now());
             std::size_t dot = t.rfind('.');
             t[dot - 2] = t[dot - 2] == 'A' ? 'B' : 'A';
             return t;
         }, Reason::BadToken},
        {"a player id outside the contract", [&](RelayHarness& h) { return h.web.Issue("UPPER case!", "Ann", now()); },
         Reason::BadToken},
        {"expired", [&](RelayHarness& h) { return h.web.Issue("p123456789", "Ann", now() - 301); },
         Reason::TicketExpired},
        {"other protocol", [&](RelayHarness& h) { return h.web.Issue("p123456789", "Ann", now()); },
         Reason::ProtocolMismatch, wire::kProtocolVersion + 1},
        {"no Hello at all", nullptr, Reason::HelloMissing},
    };
    for (auto& k : cases) {
        RelayHarness h([](RelayConfig& c) { c.helloTimeoutSeconds = 0.3; });
        TestClient& c = h.Raw();
        if (k.ticket) c.Send(wire::Hello{k.protocol, k.ticket(h)});
        ASSERT_TRUE(h.PumpUntil([&] { return c.disconnected; })) << k.what;
        auto refused = c.Take<wire::Refused>();
        ASSERT_TRUE(refused) << k.what;
        EXPECT_EQ(refused->reason, k.reason) << k.what;
        EXPECT_EQ(refused->message, wire::ReasonText(k.reason)) << k.what;
        EXPECT_EQ(c.disconnectReason, static_cast<std::uint32_t>(k.reason)) << k.what;
        EXPECT_EQ(c.Count<wire::Welcome>(), 0) << k.what;
    }
}

// A relay started before the web service waits for its key; one that never
// gets it does not start, rather than admit anybody.
TEST(RelayAuth, TheTicketKeyIsAskedForAgainUntilTheWebServiceAnswers) {
    int port = testing_support::FreeTcpPort();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/auth/ticket-key";
    {
        Relay relay(RelayConfig{.port = 0, .ticketKeyUrl = url, .ticketKeyWaitSeconds = 0.3});
        std::string error;
        EXPECT_FALSE(relay.Start(Now(), &error));
        EXPECT_NE(error.find("could not be fetched"), std::string::npos) << error;
    }
    FakeTickets keys;
    httplib::Server late;
    late.Get("/api/auth/ticket-key", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data": {"key": ")" + keys.PublicKey() + R"("}})", "application/json");
    });
    std::thread serve([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        late.listen("127.0.0.1", port);
    });
    Relay relay(RelayConfig{.port = 0, .ticketKeyUrl = url, .ticketKeyWaitSeconds = 10});
    std::string error;
    EXPECT_TRUE(relay.Start(Now(), &error)) << error;
    late.stop();
    serve.join();
}

TEST(RelayAuth, MessagesBeforeTheWelcomeAreRejected) {
    RelayHarness h;
    TestClient& c = h.Raw();
    c.Send(wire::JoinLobby{});
    auto rejected = h.Expect<wire::Rejected>(c);
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->reason, Reason::WrongState);
    // A message out of turn costs an answer, not the connection.
    EXPECT_FALSE(c.disconnected);
}

TEST(RelayAuth, ASecondSignInOfOnePlayerReplacesTheFirst) {
    RelayHarness h;
    h.web.Add("t1", "p111111111", "Ann");
    TestClient& first = h.Connect("t1");
    // Same token, so same player id. The harness keeps servicing the first client while the second
    // signs in, which is how the first learns that it was replaced.
    TestClient& second = h.Connect("t1");
    EXPECT_TRUE(second.Take<wire::Welcome>());
    ASSERT_TRUE(h.PumpUntil([&] { return first.disconnected; }));
    EXPECT_EQ(first.disconnectReason, static_cast<std::uint32_t>(Reason::SignedInElsewhere));
    // The replaced connection no longer counts, although its TestClient still exists.
    EXPECT_EQ(h.relay->ClientCount(), 1u);
}

TEST(RelayAuth, TheDevelopmentRelayTakesTheTokenAsTheIdentityOnLoopbackOnly) {
    RelayHarness h([](RelayConfig& c) { c.checkTokens = false; });
    auto welcome = h.Connect("p222222222:Bob").Take<wire::Welcome>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->userId, "p222222222");
    EXPECT_EQ(welcome->nickName, "Bob");
    EXPECT_EQ(h.web.KeyCalls(), 0);

    Relay open(RelayConfig{.host = "0.0.0.0", .port = 0, .checkTokens = false});
    std::string error;
    EXPECT_FALSE(open.Start(Now(), &error));
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
}

// ---- Matchmaking -------------------------------------------------------------

// Only a room whose lobby-listed properties hold the same values of the same
// kind is found; "10" meets neither "10.0" nor 10 nor 10.0.
TEST(RelayRandomJoin, MatchesExpectedPropertiesAsExactValues) {
    struct Case {
        const char* what;
        Table expected;
        int maxPlayers;
        bool joins;
    };
    Table hidden = PublicProperties(std::string("10"));
    // A seat count of 0 asks for nothing: the rows with 0 can join the room of 4, while 2 rules it
    // out.
    std::vector<Case> cases = {
        {"all five equal", PublicProperties(std::string("10")), 0, true},
        {"a subset", {{"BetAmount", std::string("10")}}, 0, true},
        {"nothing expected", {}, 0, true},
        {"the seat count asked", {}, 4, true},
        {"another seat count", {}, 2, false},
        {"10.0 as text", PublicProperties(std::string("10.0")), 0, false},
        {"10 as an int", PublicProperties(std::int32_t{10}), 0, false},
        {"10.0 as a float", PublicProperties(10.0), 0, false},
        {"case matters", {{"selectedmode", std::string("Classic")}}, 0, false},
        {"a property the room does not list", {{"secret", std::string("x")}}, 0, false},
    };
    for (auto& k : cases) {
        RelayHarness h;
        TestClient& owner = h.Player("Ann");
        auto options = PublicRoom();
        options.properties["secret"] = std::string("x");  // set, not listed
        // The empty name leaves it to the relay to name the room.
        h.Create(owner, "", options);
        TestClient& seeker = h.Player("Bob");
        seeker.Send(wire::JoinRandomRoom{k.expected, k.maxPlayers});
        // Either answer ends the wait, so a wrong outcome fails in the checks below at once and
        // not after the full timeout.
        h.PumpUntil([&] { return seeker.Count<wire::JoinedRoom>() + seeker.Count<wire::JoinFailed>() > 0; });
        if (k.joins) {
            auto joined = seeker.Take<wire::JoinedRoom>();
            ASSERT_TRUE(joined) << k.what;
            // The seeker is the second one in; the creator stays master as actor 1.
            EXPECT_EQ(joined->room.actor, 2) << k.what;
            EXPECT_EQ(joined->room.master, 1) << k.what;
            EXPECT_TRUE(h.Expect<wire::PlayerEntered>(owner)) << k.what;
        } else {
            auto failed = seeker.Take<wire::JoinFailed>();
            ASSERT_TRUE(failed) << k.what;
            EXPECT_EQ(failed->error, JoinError::NoMatchFound) << k.what;
        }
    }
}

TEST(RelayRandomJoin, SkipsClosedHiddenAndFullRoomsAndTakesTheOldestOfTheRest) {
    RelayHarness h;
    TestClient& a = h.Player("Closed");
    h.Create(a, "", PublicRoom());
    // The first flag is open, the second visible: this room is closed but listed, the next one
    // open but hidden. All five rooms have equal properties, so only flags, seats and age can
    // decide.
    a.Send(wire::SetRoomFlags{false, true});
    TestClient& b = h.Player("Hidden");
    h.Create(b, "", PublicRoom());
    b.Send(wire::SetRoomFlags{true, false});
    TestClient& c = h.Player("Full");
    // With a single seat the owner alone fills the room.
    h.Create(c, "", PublicRoom(std::string("10"), 1));
    TestClient& d = h.Player("Older");
    auto older = h.Create(d, "", PublicRoom());
    TestClient& e = h.Player("Newer");
    h.Create(e, "", PublicRoom());
    // Messages of different clients have no order among each other, so the flag changes get time
    // to reach the relay before the seeker asks.
    h.Pump(0.05);

    TestClient& seeker = h.Player("Seeker");
    seeker.Send(wire::JoinRandomRoom{PublicProperties(std::string("10")), 0});
    auto joined = h.Expect<wire::JoinedRoom>(seeker);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->room.name, older.name);
}

TEST(RelayRooms, NamedRoomsAreJoinedByNameAndTheirNamesAreUnique) {
    RelayHarness h;
    TestClient& owner = h.Player("Ann");
    // Two seats: the owner and one joiner fill the room, which the table below relies on.
    wire::RoomOptions priv{2, {{"betAmount", std::int32_t{100}}, {"SelectedMode", std::string("Classic")}},
                           {"betAmount", "SelectedMode"}, true, true, true};
    auto room = h.Create(owner, "012345", priv);
    EXPECT_EQ(room.name, "012345");  // the leading 0 is kept

    TestClient& again = h.Player("Cid");
    again.Send(wire::CreateRoom{"012345", priv});
    auto taken = h.Expect<wire::JoinFailed>(again);
    ASSERT_TRUE(taken);
    // JoinFailed answers several kinds of request; this field tells which one failed.
    EXPECT_EQ(taken->request, wire::Code::CreateRoom);
    EXPECT_EQ(taken->error, JoinError::NameTaken);

    struct Case {
        const char* what;
        std::string name;
        std::optional<JoinError> error;
    };
    // The rows share one relay and run in order. The joiner of the second row stays in the room,
    // so the same code is full by the third.
    std::vector<Case> cases = {
        {"unknown code", "999999", JoinError::NoSuchRoom},
        {"the code", "012345", std::nullopt},
        {"now full", "012345", JoinError::RoomFull},
        {"the relay's own names cannot be made", "#1", JoinError::NoSuchRoom},
    };
    for (auto& k : cases) {
        TestClient& c = h.Player("Joiner");
        auto joined = h.JoinByName(c, k.name);
        if (!k.error) {
            ASSERT_TRUE(joined) << k.what;
            ASSERT_EQ(joined->players.size(), 2u) << k.what;
            EXPECT_EQ(joined->properties, priv.properties) << k.what;
            // The owner was the first player of this harness, hence the number ending in 1.
            EXPECT_EQ(joined->players[0].userId, "p100000001") << "user ids are published";
        } else {
            auto failed = c.Take<wire::JoinFailed>();
            ASSERT_TRUE(failed) << k.what;
            EXPECT_EQ(failed->error, *k.error) << k.what;
        }
    }

    // A room created with '#' at the start is refused as bad options.
    TestClient& hash = h.Player("Hash");
    hash.Send(wire::CreateRoom{"#9", priv});
    auto bad = h.Expect<wire::JoinFailed>(hash);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->error, JoinError::BadOptions);
}

TEST(RelayRooms, AClosedRoomTurnsJoinersAway) {
    RelayHarness h;
    TestClient& owner = h.Player("Ann");
    h.Create(owner, "123456", PublicRoom());
    owner.Send(wire::SetRoomFlags{false, false});
    // The sender is told of its own change too. Waiting for it makes sure the room is closed
    // before Bob tries.
    auto flags = h.Expect<wire::RoomFlagsChanged>(owner);
    ASSERT_TRUE(flags);
    EXPECT_FALSE(flags->open);
    TestClient& c = h.Player("Bob");
    EXPECT_FALSE(h.JoinByName(c, "123456"));
    auto failed = c.Take<wire::JoinFailed>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error, JoinError::RoomClosed);
}

TEST(RelayRooms, UserIdsStayHiddenUnlessTheRoomPublishesThem) {
    RelayHarness h;
    TestClient& owner = h.Player("Ann");
    auto options = PublicRoom();
    options.publishUserId = false;
    h.Create(owner, "654321", options);
    TestClient& b = h.Player("Bob");
    auto joined = h.JoinByName(b, "654321");
    ASSERT_TRUE(joined);
    // An id that is held back arrives as empty text, while the nickname is still sent.
    EXPECT_EQ(joined->players[0].userId, "");
    EXPECT_EQ(joined->players[1].userId, "p100000002");  // one's own
    auto entered = h.Expect<wire::PlayerEntered>(owner);
    ASSERT_TRUE(entered);
    // The announcement to those already inside has to hide the id as well, not only the room state
    // given to the joiner.
    EXPECT_EQ(entered->player.userId, "");
    EXPECT_EQ(entered->player.nickName, "Bob");
}

TEST(RelayRooms, TheMasterIsHandedOnByJoinOrderAndTheLastOneOutEndsTheRoom) {
    RelayHarness h;
    TestClient& watcher = h.Player("Watcher");
    watcher.Send(wire::JoinLobby{});
    std::string name;
    auto seated = Seated(h, "", {"Ann", "Bob", "Cid"}, &name);
    TestClient &a = *seated[0], &b = *seated[1], &c = *seated[2];

    a.Send(wire::LeaveRoom{false});
    EXPECT_TRUE(h.Expect<wire::LeftRoom>(a));
    for (TestClient* other : {&b, &c}) {
        auto left = h.Expect<wire::PlayerLeft>(*other);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->actor, 1);
        auto master = h.Expect<wire::MasterChanged>(*other);
        ASSERT_TRUE(master);
        EXPECT_EQ(master->actor, 2);
    }

    // A newcomer gets the next actor number; numbers are not reused.
    TestClient& d = h.Player("Dan");
    auto joined = h.JoinByName(d, name);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->actor, 4);
    EXPECT_EQ(joined->master, 2);

    for (TestClient* leaver : {&b, &c, &d}) leaver->Send(wire::LeaveRoom{false});
    ASSERT_TRUE(h.PumpUntil([&] { return h.relay->RoomCount() == 0; }));
    // The lobby hears that the room is gone.
    bool removed = h.PumpUntil([&] {
        for (auto& m : watcher.inbox)
            if (auto* u = std::get_if<wire::RoomListUpdate>(&m))
                for (auto& e : u->entries)
                    if (e.name == name && e.removed) return true;
        return false;
    });
    EXPECT_TRUE(removed);
}

TEST(RelayRooms, ADroppedPlayerLeavesItsRoomAndTheOthersAreTold) {
    RelayHarness h;
    auto seated = Seated(h, "222222", {"Ann", "Bob"});
    TestClient &a = *seated[0], &b = *seated[1];
    a.Drop();
    // Nothing tells the relay that Ann is gone; it finds out when her connection times out, which
    // the harness sets to between 300 and 800 ms. The 5 seconds leave ample room for that.
    auto left = h.Expect<wire::PlayerLeft>(b, 5);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, 1);
    auto master = h.Expect<wire::MasterChanged>(b);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->actor, 2);
    EXPECT_EQ(h.relay->ClientCount(), 1u);
}

TEST(RelayRooms, PropertiesAreAnnouncedToEveryoneAndKeptForNewcomers) {
    RelayHarness h;
    auto seated = Seated(h, "333333", {"Ann", "Bob"});
    TestClient &a = *seated[0], &b = *seated[1];
    b.Send(wire::SetProperties{{{"Theme", 12.0}}});
    for (TestClient* p : {&a, &b}) {
        auto changed = h.Expect<wire::PropertiesChanged>(*p);
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->sender, 2);
        EXPECT_EQ(engine::room::GetFloat(changed->changes, "Theme"), 12.0);
    }
    TestClient& c = h.Player("Cid");
    auto joined = h.JoinByName(c, "333333");
    ASSERT_TRUE(joined);
    EXPECT_EQ(engine::room::GetFloat(joined->properties, "Theme"), 12.0);
    EXPECT_EQ(engine::room::GetText(joined->properties, "BetAmount"), "10");

    // Past the room's total the change is refused and nothing changes.
    Table many;
    for (std::size_t i = 0; i < wire::kMaxRoomProperties; ++i) many["k" + std::to_string(i)] = std::int32_t(i);
    a.Send(wire::SetProperties{many});
    auto rejected = h.Expect<wire::Rejected>(a);
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->reason, Reason::LimitExceeded);
    h.Pump(0.05);
    EXPECT_EQ(c.Count<wire::PropertiesChanged>(), 0);
}

// A room state or a list chunk can be far bigger than any client frame: the
// relay must still send it whole.
TEST(RelayRooms, RoomsFullOfPropertiesStillReachJoinersAndTheLobby) {
    RelayHarness h;
    wire::RoomOptions options{4, {}, {}, true, true, true};
    for (int i = 0; i < 7; ++i) {
        std::string key = "k" + std::to_string(i);
        options.properties[key] = std::string(wire::kMaxTextBytes, 'x');
        options.lobbyKeys.push_back(key);
    }
    for (int i = 0; i < 3; ++i) h.Create(h.Player("Owner"), "", options);
    // Properties set later take the first room up to its limit.
    TestClient& owner = h.Player("Ann");
    std::string name = h.Create(owner, "", options).name;
    for (int i = 7; i < 15; ++i)
        owner.Send(wire::SetProperties{{{"m" + std::to_string(i), std::string(wire::kMaxTextBytes, 'y')}}});
    h.Pump(0.05);
    std::vector<TestClient*> joiners;
    for (int i = 0; i < 3; ++i) {
        joiners.push_back(&h.Player("Joiner"));
        auto joined = h.JoinByName(*joiners.back(), name);
        ASSERT_TRUE(joined) << i;
        EXPECT_EQ(joined->properties.size(), 15u);
        EXPECT_EQ(joined->players.size(), std::size_t(2 + i));
    }
    TestClient& watcher = h.Player("Watcher");
    watcher.Send(wire::JoinLobby{});
    ASSERT_TRUE(h.Expect<wire::Counts>(watcher));
    // By name: a change pushed right after the whole list may name a room again.
    std::set<std::string> listed;
    while (auto list = watcher.Take<wire::RoomListUpdate>())
        for (auto& e : list->entries) listed.insert(e.name);
    EXPECT_EQ(listed.size(), 4u);
}

TEST(RelayLobby, TheRoomListShowsVisibleRoomsWithTheirListedPropertiesOnly) {
    RelayHarness h;
    TestClient& watcher = h.Player("Watcher");
    TestClient& a = h.Player("Ann");
    auto options = PublicRoom();
    options.properties["secret"] = std::string("x");
    std::string name = h.Create(a, "", options).name;
    TestClient& b = h.Player("Bob");
    auto hidden = PublicRoom();
    hidden.visible = false;
    h.Create(b, "", hidden);

    watcher.Send(wire::JoinLobby{});
    ASSERT_TRUE(h.Expect<wire::LobbyJoined>(watcher));
    auto list = h.Expect<wire::RoomListUpdate>(watcher);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_EQ(list->entries[0].name, name);
    EXPECT_EQ(list->entries[0].playerCount, 1);
    EXPECT_EQ(list->entries[0].properties, PublicProperties(std::string("10")));
    auto counts = h.Expect<wire::Counts>(watcher);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->playersOnline, 3);
    EXPECT_EQ(counts->rooms, 2);

    // A change reaches the lobby without asking.
    TestClient& c = h.Player("Cid");
    ASSERT_TRUE(h.JoinByName(c, name));
    auto update = h.Expect<wire::RoomListUpdate>(watcher);
    ASSERT_TRUE(update);
    ASSERT_EQ(update->entries.size(), 1u);
    EXPECT_EQ(update->entries[0].playerCount, 2);
}

// More rooms than one list frame holds come in several, none lost.
TEST(RelayLobby, AListLongerThanAFrameComesWhole) {
    RelayHarness h;
    const int rooms = int(wire::kMaxRoomListChunk) + 6;
    for (int i = 0; i < rooms; ++i) h.Create(h.Player("Owner"), "", PublicRoom());
    TestClient& watcher = h.Player("Watcher");
    watcher.Send(wire::JoinLobby{});
    ASSERT_TRUE(h.Expect<wire::Counts>(watcher));
    std::set<std::string> names;
    int frames = 0;
    while (auto list = watcher.Take<wire::RoomListUpdate>()) {
        ++frames;
        for (auto& e : list->entries) names.insert(e.name);
    }
    EXPECT_EQ(names.size(), std::size_t(rooms));
    EXPECT_GE(frames, 2);
}

// ---- Events --------------------------------------------------------------------

TEST(RelayEvents, ReachEveryOtherPlayerInOrderStampedWithTheRealSender) {
    RelayHarness h;
    auto seated = Seated(h, "666666", {"Ann", "Bob", "Cid"});
    TestClient &a = *seated[0], &b = *seated[1], &c = *seated[2];

    // Bob is actor 2 but writes 1 into the content. The receivers must see 2 in the event's own
    // sender field, which the relay fills in.
    for (int i = 0; i < 20; ++i) b.Send(wire::RaiseEvent{24, Table{{"DiceValue", i}, {"sender", 1}}});
    b.Send(wire::RaiseEvent{19, std::nullopt});
    for (TestClient* other : {&a, &c}) {
        // Twenty numbered events and the one without content make 21.
        ASSERT_TRUE(h.PumpUntil([&] { return other->Count<wire::Event>() == 21; })) << other->Count<wire::Event>();
        for (int i = 0; i < 20; ++i) {
            auto e = other->Take<wire::Event>();
            EXPECT_EQ(e->sender, 2) << "the content's claim is not believed";
            EXPECT_EQ(engine::room::GetInt(*e->content, "DiceValue"), i);
        }
        auto empty = other->Take<wire::Event>();
        EXPECT_EQ(empty->code, 19);
        // An event raised without content arrives without content, not with an empty table.
        EXPECT_FALSE(empty->content);
    }
    EXPECT_EQ(b.Count<wire::Event>(), 0) << "never back to the sender";

    // A frame that names its own sender is no event; it costs only B.
    b.SendRaw(Bytes{0x94, 10, 24, 0xc0, 1});
    // All 21 events were taken from both inboxes above, so any event counted here could only come
    // from this frame.
    h.Pump(0.05);
    EXPECT_EQ(a.Count<wire::Event>() + c.Count<wire::Event>(), 0);
    // A single bad frame is dropped without closing the connection; the abuse test below shows
    // that repeating it does close it.
    EXPECT_FALSE(b.disconnected);

    // A later joiner gets none of the earlier events.
    TestClient& d = h.Player("Dan");
    ASSERT_TRUE(h.JoinByName(d, "666666"));
    h.Pump(0.05);
    EXPECT_EQ(d.Count<wire::Event>(), 0);
}

// Reliable and in order is the relay's promise even when a quarter of the
// datagrams are lost: the game applies each seat's moves in the order raised.
TEST(RelayEvents, ArriveCompleteAndInOrderOverALossyLink) {
    RelayHarness h;
    auto seated = Seated(h, "888888", {"Ann", "Bob"});
    TestClient &a = *seated[0], &b = *seated[1];
    // Set once both are seated, so the losses fall on the events and not on the sign-in.
    b.LoseIncoming(0.25);
    constexpr int kEvents = 25;
    for (int i = 0; i < kEvents; ++i) {
        a.Send(wire::RaiseEvent{23, Table{{"MoveValue", i}}});
        // Pumping between the sends spreads the events over many datagrams. Sent all at once they
        // could share a few, and the loss would test little.
        h.Pump(0.01);
    }
    // Lost datagrams have to be sent again, which takes time, hence 10 seconds in place of the
    // usual 3.
    ASSERT_TRUE(h.PumpUntil([&] { return b.Count<wire::Event>() == kEvents; }, 10)) << b.Count<wire::Event>();
    for (int i = 0; i < kEvents; ++i) EXPECT_EQ(engine::room::GetInt(*b.Take<wire::Event>()->content, "MoveValue"), i);
}

// A bad client costs only itself: the others keep playing.
TEST(RelayAbuse, GarbageOversizeAndFloodsLeaveTheRelayServingTheOthers) {
    struct Case {
        const char* what;
        std::function<void(TestClient&)> attack;
        // Empty means the test makes no claim about this client's connection; it then checks only
        // that the others are still served.
        std::optional<Reason> closedFor;
    };
    std::vector<Case> cases = {
        {"one frame of garbage", [](auto& m) { m.SendRaw({0xc1, 0xde, 0xad}); }, std::nullopt},
        {"garbage again and again",
         [](auto& m) {
             for (int i = 0; i < 5; ++i) m.SendRaw({0xc1, 0xde, 0xad});
         },
         Reason::Malformed},
        {"an oversized frame", [](auto& m) { m.SendRaw(Bytes(wire::kMaxClientFrameBytes + 1, 0xc0)); }, Reason::TooLarge},
        {"a frame far past ENet's limit", [](auto& m) { m.SendRaw(Bytes(1 << 20, 0xc0)); }, std::nullopt},
        {"a flood of events",
         [](auto& m) {
             // Nothing is pumped between the sends, so the relay meets all 300 as one burst.
             for (int i = 0; i < 300; ++i) m.Send(wire::RaiseEvent{24, Table{{"n", i}}});
         },
         Reason::Flood},
    };
    for (auto& k : cases) {
        RelayHarness h;
        // A fresh relay for each row, so one row's bad client cannot affect the next.
        auto seated = Seated(h, "777777", {"Ann", "Bob", "Mallory"});
        TestClient &a = *seated[0], &b = *seated[1], &mallory = *seated[2];
        k.attack(mallory);
        h.Pump(0.3);
        if (k.closedFor) {
            ASSERT_TRUE(h.PumpUntil([&] { return mallory.disconnected; })) << k.what;
            EXPECT_EQ(mallory.disconnectReason, static_cast<std::uint32_t>(*k.closedFor)) << k.what;
            // The room is told that the seat is empty, just as when a player leaves.
            EXPECT_TRUE(h.Expect<wire::PlayerLeft>(a)) << k.what;
        }
        // The room still works for the others.
        int before = b.Count<wire::Event>();
        a.Send(wire::RaiseEvent{22, Table{{"turn", std::string("p100000001")}}});
        // Bob may already hold events from the flood, so the test looks for more than before and
        // not for a fixed number.
        EXPECT_TRUE(h.PumpUntil([&] { return b.Count<wire::Event>() > before; })) << k.what;
        // Besides the room, signing in must still work for someone new.
        TestClient& late = h.Player("Late");
        EXPECT_TRUE(late.connected) << k.what;
        // A flood is cut at the bucket: what got through stays within it.
        if (std::string(k.what) == "a flood of events") {
            // Ann never gets her own events back, so what she holds came from the flood. The 5 is
            // slack on top of the burst.
            EXPECT_LE(a.Count<wire::Event>(), int(wire::kMessageBurst) + 5) << k.what;
        }
    }
}

// ---- The shared clock -----------------------------------------------------------

TEST(RelayClock, RunsAtItsTimeScaleAndEchoesTheClientsTime) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 20; });
    TestClient& a = h.Player("Ann");
    a.Send(wire::TimeRequest{1.5});
    auto first = h.Expect<wire::TimeReply>(a);
    ASSERT_TRUE(first);
    // The client's own time comes back unchanged, so a client can tell which request a reply
    // belongs to.
    EXPECT_EQ(first->clientTime, 1.5);
    // Taken after the first reply, so the relay read its clock slightly earlier than this; the
    // 0.05 in the upper bound allows for that gap.
    double t0 = Now();
    h.Pump(0.2);
    a.Send(wire::TimeRequest{2.5});
    auto second = h.Expect<wire::TimeReply>(a);
    ASSERT_TRUE(second);
    double elapsed = Now() - t0;
    double advanced = second->serverTime - first->serverTime;
    // 0.2 seconds at scale 20 should advance the clock by about 4; at least 3.2 is asked. If 0.21
    // seconds passed, the upper bound is 20 * 0.26 = 5.2.
    EXPECT_GT(advanced, 20 * 0.2 * 0.8);
    EXPECT_LT(advanced, 20 * (elapsed + 0.05));
}
