// The room client online, against an in-process relay on loopback, and the
// pieces of it that stand alone: the relay's address setting and its clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RelayHarness.h"
#include "common/LogCapture.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/NetworkClock.h"
#include "platform/room/RelayAddress.h"
#include "platform/room/RoomClient.h"

using engine::room::NetworkClock;
using engine::room::RelayAddress;
using engine::room::RoomClient;
using engine::room::Table;
using relay_test::RelayHarness;
using relay_test::wire::Code;

namespace {

// The client as the game uses it: pumped by the engine's frames, while the
// relay and its other (raw) clients are pumped in between.
struct RoomClientOnline : ::testing::Test {
    // Declared first, so it is capturing before the relay and the engine are built, and is
    // destroyed after them.
    testing_support::LogCapture log;
    RelayHarness relay;
    engine::Engine engine;
    // One instance serves the whole process, so its state would pass from test to test without the
    // Reset in SetUp and TearDown.
    RoomClient& room = RoomClient::Instance();
    std::vector<std::string> heard;  // notifications, in the order delivered

    void SetUp() override {
        room.Reset();
        room.AttachTo(engine);
        room.SetTicketSource([this](const std::string& token, auto done) { done(relay.web.TicketFor(token), false); });
        room.onConnectedToMaster += [this] { heard.push_back("master " + room.UserId + " " + room.NickName); };
        room.onJoinedLobby += [this] { heard.push_back("lobby"); };
        room.onJoinRandomFailed += [this](int code, const std::string& m) {
            heard.push_back("random failed " + std::to_string(code) + " " + m);
        };
        room.onCreatedRoom += [this] { heard.push_back("created"); };
        room.onJoinedRoom += [this] { heard.push_back("joined " + room.CurrentRoom().name); };
        room.onPlayerEnteredRoom += [this](const engine::room::Player& p) { heard.push_back("entered " + p.userId); };
        room.onPlayerLeftRoom += [this](const engine::room::Player& p) { heard.push_back("left " + p.userId); };
        room.onMasterClientSwitched += [this](const engine::room::Player& p) { heard.push_back("master is " + p.userId); };
        room.onEvent += [this](const engine::room::EventData& e) {
            heard.push_back("event " + std::to_string(e.code) + " from " + std::to_string(e.sender));
        };
        room.onDisconnected += [this] { heard.push_back("disconnected"); };
    }
    void TearDown() override { room.Reset(); }

    // Matches a whole entry anywhere in the list and says nothing about order; tests that care
    // about order look at the end of heard.
    bool Heard(const std::string& what) const { return std::find(heard.begin(), heard.end(), what) != heard.end(); }
    // Pumps relay and client until the condition holds. The condition is tested before anything is
    // pumped, so one that already holds returns at once. The limit is in real seconds, while each
    // turn moves the engine by a fixed 1/60 s, so engine time and real time drift apart here.
    bool Until(const std::function<bool()>& done, double seconds = 3) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            // A test may have destroyed the relay. The client's own wait then takes its place, so
            // the loop still pauses between turns.
            if (relay.relay)
                relay.Pump(0.002);
            else
                room.WaitForTraffic(0.002);
            engine.Step(1.0 / 60.0);
        }
        return true;
    }
    // What a raw client of the relay receives, while this client goes on being pumped.
    template <class T>
    std::optional<T> Expect(relay_test::TestClient& c) {
        // A timeout is not reported here; callers check the returned optional before they use it.
        Until([&] { return c.Count<T>() > 0; });
        return c.Take<T>();
    }
    void SignIn(const std::string& id, const std::string& name) {
        relay.web.Add("token-" + id, id, name);
        ASSERT_TRUE(room.Connect("127.0.0.1", relay.port, "token-" + id));
        ASSERT_TRUE(Until([&] { return room.IsConnected(); })) << room.LastDisconnectReason();
    }
    static engine::room::RoomOptions PublicRoom() {
        engine::room::RoomOptions o;
        o.maxPlayers = 4;
        // The bet is the text "10", not a number. A random join has to ask with the same type and
        // text to match it.
        o.customRoomProperties = {{"BetAmount", std::string("10")}, {"SelectedMode", std::string("Classic")}};
        o.customRoomPropertiesForLobby = {"BetAmount", "SelectedMode"};
        o.publishUserId = true;
        return o;
    }
    // The same room in the relay's own type, built from PublicRoom so that rooms made by a raw
    // client and by this client cannot differ in their properties.
    static relay_test::wire::RoomOptions PublicRoomOnTheWire() {
        auto o = PublicRoom();
        return {o.maxPlayers, o.customRoomProperties, o.customRoomPropertiesForLobby, true, true, true};
    }
};

}  // namespace

TEST_F(RoomClientOnline, TheRelayNamesThePlayerFromTheToken) {
    // The claims are set before connecting and must both be overwritten by what the token says.
    room.NickName = "Claimed";
    room.UserId = "p999999999";
    SignIn("p100000001", "Ann");
    EXPECT_EQ(room.UserId, "p100000001");
    EXPECT_EQ(room.NickName, "Ann");
    EXPECT_TRUE(Heard("master p100000001 Ann"));
    // This client counts itself, so at least one is expected.
    EXPECT_GE(room.CountOfPlayers(), 1);
}

TEST_F(RoomClientOnline, ARefusedTokenEndsTheConnectionWithTheRelaysReason) {
    // Connect returning true means only that the attempt began. The refusal comes later, as a
    // disconnect, which is why the test waits for the notification.
    ASSERT_TRUE(room.Connect("127.0.0.1", relay.port, "nobody's token"));
    ASSERT_TRUE(Until([&] { return Heard("disconnected"); }));
    EXPECT_FALSE(room.IsConnected());
    EXPECT_NE(room.LastDisconnectReason().find("Your sign-in was not accepted"), std::string::npos)
        << room.LastDisconnectReason();
}

// No ticket, no connection: a refused token says so, a web service that did
// not answer says that instead.
TEST_F(RoomClientOnline, WithoutATicketTheSignInEndsWithWhy) {
    for (bool refused : {true, false}) {
        room.SetTicketSource([refused](const std::string&, auto done) { done("", refused); });
        heard.clear();
        ASSERT_TRUE(room.Connect("127.0.0.1", relay.port, "token"));
        ASSERT_TRUE(Until([&] { return Heard("disconnected"); })) << refused;
        EXPECT_FALSE(room.IsConnected());
        EXPECT_NE(room.LastDisconnectReason().find(refused ? "Your sign-in was not accepted" : "no sign-in ticket"),
                  std::string::npos)
            << room.LastDisconnectReason();
    }
}

TEST_F(RoomClientOnline, NoServiceAtTheAddressIsADisconnectWithAReason) {
    // The relay held this port until now, so with the relay gone nothing is expected to answer
    // there.
    std::uint16_t unused = relay.port;
    relay.relay.reset();
    ASSERT_TRUE(room.Connect("127.0.0.1", unused, "token"));
    ASSERT_TRUE(Until([&] { return Heard("disconnected"); }, 10));
    EXPECT_EQ(room.LastDisconnectReason(), "the room service could not be reached");
}

TEST_F(RoomClientOnline, ARandomJoinThatFindsNothingSaysWhyThenARoomIsMadeAndFound) {
    SignIn("p200000000", "Ann");
    room.JoinLobby();
    ASSERT_TRUE(Until([&] { return room.InLobby(); }));
    room.JoinRandomRoom({{"BetAmount", std::string("10")}}, 0);
    // back() is valid here because signing in has already recorded a "master" entry.
    ASSERT_TRUE(Until([&] { return heard.back().rfind("random failed", 0) == 0; })) << heard.back();
    // The first 16 characters cover the words, the code 1 and the space after it. The message that
    // follows is left free to change.
    EXPECT_EQ(heard.back().substr(0, 16), "random failed 1 ");

    room.CreateRoom("", PublicRoom());
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    EXPECT_TRUE(room.IsMasterClient());
    // The last entry is the join and the one before it the creation: whoever makes a room hears
    // both, in that order.
    EXPECT_EQ(heard.end()[-2], "created");
    EXPECT_EQ(room.CurrentRoom().maxPlayers, 4);

    // Another player asks for the same texts and lands here; the user id is published.
    auto& bob = relay.Player("Bob");
    bob.Send(relay_test::wire::JoinRandomRoom{{{"BetAmount", std::string("10")}}, 0});
    ASSERT_TRUE(Expect<relay_test::wire::JoinedRoom>(bob));
    // The list includes the local player, so two means Ann and Bob.
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    EXPECT_TRUE(Heard("entered p100000001"));
}

// Photon's rule: "created" only when this device's search made the room; a
// search the relay refuses comes as a failed random join.
TEST_F(RoomClientOnline, JoinOrCreateSaysCreatedOnlyForTheRoomThisDeviceMade) {
    SignIn("p200000000", "Ann");
    const Table expected{{"BetAmount", std::string("10")}};
    room.JoinOrCreateRoom(expected, PublicRoom());
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    EXPECT_EQ(heard.end()[-2], "created");
    room.LeaveRoom(false);
    ASSERT_TRUE(Until([&] { return !room.InRoom() && relay.relay->RoomCount() == 0; }));

    auto& bob = relay.Player("Bob");
    bob.Send(relay_test::wire::JoinOrCreateRoom{expected, PublicRoomOnTheWire()});
    ASSERT_TRUE(Expect<relay_test::wire::JoinedRoom>(bob));
    heard.clear();
    room.JoinOrCreateRoom(expected, PublicRoom());
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    EXPECT_EQ(room.PlayerList().size(), 2u);
    EXPECT_FALSE(Heard("created"));
    room.LeaveRoom(false);
    ASSERT_TRUE(Until([&] { return !room.InRoom(); }));

    // The room it would make could not be found by the same search.
    room.JoinOrCreateRoom({{"BetAmount", std::string("20")}}, PublicRoom());
    ASSERT_TRUE(Until([&] { return !heard.empty() && heard.back().rfind("random failed", 0) == 0; }));
    EXPECT_EQ(heard.back().substr(0, 16), "random failed 7 ");
}

TEST_F(RoomClientOnline, EventsTravelStampedAndWaitWhileASceneLoads) {
    auto& bob = relay.Player("Bob");  // p100000001, the room's master
    relay.Create(bob, "123456", PublicRoomOnTheWire());
    SignIn("p200000000", "Ann");
    room.JoinRoom("123456");
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    EXPECT_FALSE(room.IsMasterClient());
    int me = room.LocalPlayer()->actorNumber;

    // Ann is not the master, so this also shows that an ordinary player's event reaches the others
    // with the sender's actor number on it.
    room.RaiseEvent(24, Table{{"DiceValue", 3}, {"PlayerIndex", 1}});
    auto got = Expect<relay_test::wire::Event>(bob);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->sender, me);
    EXPECT_EQ(engine::room::GetInt(*got->content, "DiceValue"), 3);

    // The first of two events starts a scene load: the second reaches the new scene.
    engine::Engine::RegisterScene("next", [](engine::Engine&) {});
    std::vector<std::string> sceneAtDelivery;
    // Added beside the fixture's own handler, so both hear each event. This one notes which scene
    // was active at delivery.
    room.onEvent += [&](const engine::room::EventData& e) {
        sceneAtDelivery.push_back(engine.ActiveSceneName());
        if (e.code == 19) engine.LoadScene("next");
    };
    // Sent back to back, so both can reach the client before its next frame. If the queue were
    // emptied in one go, event 22 would go to the old scene's handlers; it must be held until
    // "next" is active.
    bob.Send(relay_test::wire::RaiseEvent{19, std::nullopt});
    bob.Send(relay_test::wire::RaiseEvent{22, Table{{"turn", std::string("p100000001")}}});
    ASSERT_TRUE(Until([&] { return sceneAtDelivery.size() == 2; }));
    EXPECT_EQ(sceneAtDelivery[0], "");
    EXPECT_EQ(sceneAtDelivery[1], "next");
    // Bob made the room, so he is actor 1.
    EXPECT_TRUE(Heard("event 22 from 1"));
}

TEST_F(RoomClientOnline, WhenTheMasterDropsTheNextPlayerIsMaster) {
    auto& bob = relay.Player("Bob");
    relay.Create(bob, "654321", PublicRoomOnTheWire());
    SignIn("p200000000", "Ann");
    room.JoinRoom("654321");
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    // Bob never says he is leaving. The relay has to notice the lost connection and pass the role
    // on, so the wait below is given 5 s instead of 3.
    bob.Drop();
    ASSERT_TRUE(Until([&] { return room.IsMasterClient(); }, 5));
    EXPECT_TRUE(Heard("left p100000001"));
    EXPECT_TRUE(Heard("master is p200000000"));
}

TEST(NetworkClock, TrustsTheQuickestRoundTripAndRunsAtTheRelaysScale) {
    NetworkClock clock;
    // The relay read 100 at local time 0 and runs 20 units a second, so after one second the
    // estimate is 100 + 20 = 120.
    clock.Start(100, 20, 0);
    EXPECT_DOUBLE_EQ(clock.Estimate(1), 120) << "before any round trip: the welcome's reading";
    // Arguments are the local send time, the relay's reading and the local receive time. Half the
    // trip is 0.1 s, worth 2 units, so the clock reads 202 at 1.2 and, a second later, 222.
    clock.Sample(1.0, 200, 1.2);  // 0.2 s there and back: the reply left 0.1 s ago
    EXPECT_DOUBLE_EQ(clock.Estimate(1.2), 202);
    EXPECT_DOUBLE_EQ(clock.Estimate(2.2), 222);
    // This trip took 1.0 s against 0.2 s before. Taken up, it would put the clock at 300 + 10 =
    // 310 at 4.0, or 274 at 2.2; the estimate stays at 222.
    clock.Sample(3.0, 300, 4.0);  // a slow one, which may have waited on the way
    EXPECT_DOUBLE_EQ(clock.Estimate(2.2), 222);
    // A 0.1 s trip beats the best so far and replaces it: 281 + 0.05 × 20 = 282. The earlier
    // sample would have given 202 + 3.9 × 20 = 280.
    clock.Sample(5.0, 281, 5.1);
    EXPECT_DOUBLE_EQ(clock.Estimate(5.1), 282);
}

TEST(RelayAddress, ReadsHostAndPortAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // The refused rows each break one rule: a missing colon, an empty host, an empty port, a port
    // outside 1 to 65535, letters after the digits, and a space in the host.
    const Case cases[] = {
        {"127.0.0.1:7640", true, "127.0.0.1", 7640},
        {"relay.example:1", true, "relay.example", 1},
        {"127.0.0.1", false, "", 0},
        {":7640", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:76x", false, "", 0},
        {"a b:7640", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = RelayAddress::Parse(c.text);
        // Must stop the test on a mismatch, since the lines below read through the optional.
        ASSERT_EQ(a.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
}

TEST(RelayAddress, TheEnvironmentOverridesThePreferenceWhichOverridesTheDefault) {
    testing_support::LogCapture log;
    // An empty store in memory keeps settings saved on this machine out of the test. The
    // environment belongs to the whole process, so the variable is cleared here and again at the
    // end.
    engine::Preferences::OpenInMemory();
    ::unsetenv(RelayAddress::kEnvironment);
    EXPECT_EQ(RelayAddress::FromSettings().Text(), "127.0.0.1:7640");
    engine::Preferences::SetString(RelayAddress::kPreferenceKey, "10.0.0.2:9000");
    EXPECT_EQ(RelayAddress::FromSettings().Text(), "10.0.0.2:9000");
    ::setenv(RelayAddress::kEnvironment, "127.0.0.1:7777", 1);
    EXPECT_EQ(RelayAddress::FromSettings().Text(), "127.0.0.1:7777");
    ::setenv(RelayAddress::kEnvironment, "nonsense", 1);
    // A value that cannot be parsed falls through to the next source, the preference, and not
    // straight to the default. The error logged for it quotes the text.
    EXPECT_EQ(RelayAddress::FromSettings().Text(), "10.0.0.2:9000") << "a broken override is skipped";
    EXPECT_TRUE(log.HasError("CROSSRACE_RELAY is not host:port: nonsense"));
    ::unsetenv(RelayAddress::kEnvironment);
}

// A link that drops mid-match: the client signs in again by itself, the relay
// puts it back into its room with the seats and the log, and the others hear
// that the seat is back.
TEST_F(RoomClientOnline, ALinkDroppedMidMatchSignsInAgainAndIsPutBack) {
    room.onReconnecting += [this] { heard.push_back("reconnecting"); };
    room.onMatchLog += [this](const std::vector<engine::room::EventData>&) { heard.push_back("log"); };
    // A reconnect signs in with a ticket of its own: the first one may have run out meanwhile.
    int asked = 0;
    room.SetTicketSource([&](const std::string& token, auto done) {
        ++asked;
        done(relay.web.TicketFor(token), false);
    });
    SignIn("p300000001", "Ann");
    engine::room::RoomOptions options;
    options.maxPlayers = 2;
    options.publishUserId = true;
    options.customRoomProperties = {{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("2")}};
    room.CreateRoom("424242", options);
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    auto& bob = relay.Player("Bob");
    ASSERT_TRUE(relay.JoinByName(bob, "424242"));
    room.SetRoomOpen(false);
    ASSERT_TRUE(Until([&] { return room.Seats().has_value(); }));
    EXPECT_FALSE(room.PutBack()) << "it asked for this room";

    room.DropLinkForTests();
    ASSERT_TRUE(Until([&] { return Heard("reconnecting"); }));
    EXPECT_TRUE(room.Reconnecting());
    EXPECT_FALSE(room.InRoom());
    EXPECT_GT(room.GraceSecondsLeft(), 50);
    ASSERT_TRUE(Until([&] { return Heard("log"); }, 10)) << room.LastDisconnectReason();
    EXPECT_FALSE(room.Reconnecting());
    EXPECT_TRUE(room.InRoom());
    EXPECT_TRUE(room.PutBack());
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(room.Seats().has_value());
    EXPECT_EQ(room.Seats()->seats.at(static_cast<std::size_t>(room.Seats()->yourSeat)).userId, "p300000001");
    EXPECT_FALSE(Heard("disconnected"));
    // The relay may not have noticed the drop before the new sign-in took the seat over.
    auto back = Expect<relay_test::wire::SeatBack>(bob);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->seat, room.Seats()->yourSeat);
}
