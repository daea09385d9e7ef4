// The game's room client on two relay nodes of one directory in a real
// redis-server: sent to another node by a Redirect, it follows by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RelayHarness.h"
#include "common/LogCapture.h"
#include "common/RedisServer.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"

using engine::room::RoomClient;
using engine::room::Table;
using relay_test::RelayHarness;
namespace wire = relay_test::wire;

namespace {

struct RoomClientRedirect : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::RedisServer redis;
    RelayHarness a{[&](auto& c) { Node(c, "a"); }};
    // One web service for both: b checks tickets with a's key.
    RelayHarness b{[&](auto& c) {
        Node(c, "b");
        c.ticketKey = a.web.PublicKey();
    }};
    engine::Engine engine;
    RoomClient& room = RoomClient::Instance();
    std::vector<std::string> heard;

    void Node(crossrace::relay::RelayConfig& c, const std::string& name) {
        c.redisHost = "127.0.0.1";
        c.redisPort = redis.port();
        c.node = name;
    }
    void SetUp() override {
        ASSERT_TRUE(redis.ready());
        room.Reset();
        room.AttachTo(engine);
        room.SetTicketSource([this](const std::string& token, auto done) { done(a.web.TicketFor(token), false); });
        room.onConnectedToMaster += [this] { heard.push_back("master"); };
        room.onCreatedRoom += [this] { heard.push_back("created"); };
        room.onJoinedRoom += [this] { heard.push_back("joined " + room.CurrentRoom().name); };
        room.onJoinRandomFailed += [this](int code, const std::string&) {
            heard.push_back("random failed " + std::to_string(code));
        };
        room.onDisconnected += [this] { heard.push_back("disconnected"); };
    }
    void TearDown() override { room.Reset(); }

    // Both nodes and, unless told otherwise, this device.
    bool Until(const std::function<bool()>& done, bool device = true, double seconds = 5) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            a.Pump(0.001);
            b.Pump(0.001);
            if (device) engine.Step(1.0 / 60.0);
        }
        return true;
    }
    static engine::room::RoomOptions TwoSeats() {
        engine::room::RoomOptions o;
        o.maxPlayers = 2;
        o.customRoomProperties = {{"BetAmount", std::string("10")}, {"SelectedMode", std::string("Classic")}};
        o.customRoomPropertiesForLobby = {"BetAmount", "SelectedMode"};
        return o;
    }
};

}  // namespace

// Sent to a's room, the device finds it taken when it gets there: the search
// goes on at a, which has nothing left to offer, so a makes it a room. The
// game hears one answer to its one request, as on a single relay.
TEST_F(RoomClientRedirect, ASeatGoneOnArrivalSearchesAgainOnTheNewNode) {
    const Table expected = TwoSeats().customRoomProperties;
    auto& host = a.Player("Host");
    auto o = TwoSeats();
    host.Send(wire::JoinOrCreateRoom{expected, {o.maxPlayers, o.customRoomProperties, o.customRoomPropertiesForLobby,
                                                false, true, true}});
    auto made = a.Expect<wire::JoinedRoom>(host);
    ASSERT_TRUE(made);
    ASSERT_TRUE(Until([&] { return redis.Command({"EXISTS", "room:" + made->room.name}) == "1"; }, false));

    a.web.Add("token-p300000001", "p300000001", "Zoe");
    ASSERT_TRUE(room.Connect("127.0.0.1", b.port, "token-p300000001"));
    ASSERT_TRUE(Until([&] { return room.IsConnected(); })) << room.LastDisconnectReason();
    room.JoinOrCreateRoom(expected, TwoSeats());
    // Signed in at a; a's Welcome has not been read yet.
    ASSERT_TRUE(Until([&] { return a.relay->ClientCount() == 2; }));
    auto& late = a.Player("Yan");
    late.Send(wire::JoinRoom{made->room.name});
    ASSERT_TRUE(a.Expect<wire::JoinedRoom>(late));

    ASSERT_TRUE(Until([&] { return room.InRoom(); })) << room.LastDisconnectReason();
    EXPECT_NE(room.CurrentRoom().name, made->room.name);
    EXPECT_EQ(room.CurrentRoom().name.rfind("#a.", 0), 0u) << "not made on a";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "master"), 1) << "the move showed as a second sign-in";
    EXPECT_TRUE(std::find(heard.begin(), heard.end(), "created") != heard.end());
    EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](auto& h) {
        return h.rfind("random failed", 0) == 0 || h == "disconnected";
    }));
}
