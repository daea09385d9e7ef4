#pragma once

// The lobby scene as a player uses it, against an in-process relay on
// loopback (other players are raw clients of it) and a stand-in web service
// for the balance and pictures: the fixture the lobby's tests share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "DelayProxy.h"
#include "RelayHarness.h"
#include "common/FakeChatClient.h"
#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "lobby/PlayWithFriendsClassic.h"
#include "lobby/RoomSetupManager.h"
#include "lobby/TempConnectionManager.h"
#include "lobby/WaitingForPlayersManager.h"
#include "match/OfflineGameplay.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RelayAddress.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "scenes/SceneNames.h"
#include "shell/LocalIdentity.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace lobby_test {

using crossrace::GameManager;
using crossrace::RoomSetupManager;
using crossrace::TempGameManager;
using engine::room::RoomClient;
using relay_test::RelayHarness;
using relay_test::TestClient;
namespace wire = engine::room::wire;

struct Lobby : ::testing::Test {
    testing_support::LogCapture log;
    RelayHarness relay;
    testing_support::LocalServer web;
    long long balance = 1000;
    std::atomic<int> balanceDelayMs{0};
    std::atomic<int> balanceStatus{200};
    std::atomic<int> balanceAsked{0};
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};
    RoomClient& room = RoomClient::Instance();

    void SetUp() override {
        unsetenv("CROSSRACE_RELAY");
        web.server().Get("/api/players/balance", [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(balanceDelayMs.load()));
            ++balanceAsked;
            res.status = balanceStatus.load();
            if (res.status != 200) return;
            res.set_content("{\"data\": {\"balance\": " + std::to_string(balance) + "}}", "application/json");
        });
        relay_test::ServeTickets(web.server(), relay.web);
        web.Start();
        engine::Preferences::OpenInMemory();
        relay.web.Add("token-me", "pmeplayer1", "Meg");
        engine::Preferences::SetString("token", "token-me");
        engine::Preferences::SetString("playerid", "pmeplayer1");
        engine::Preferences::SetString("login", "yes");
        engine::Preferences::SetString(engine::room::RelayAddress::kPreferenceKey,
                                       "127.0.0.1:" + std::to_string(relay.port));
        room.Reset();
        crossrace::scenes::RegisterAllScenes();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        // The start scene routes a signed-in player to the menu.
        for (int i = 0; i < 5 && engine.ActiveSceneName() != crossrace::scenes::kMenu; ++i) engine.Step(1.0 / 60);
        ASSERT_EQ(engine.ActiveSceneName(), crossrace::scenes::kMenu);
        GameManager::Instance().adminurl = web.Url();
        GameManager::Instance().PrivateRoomSelected = false;
    }
    void TearDown() override {
        room.Reset();
        engine::Preferences::OpenInMemory();
    }

    // Frames of the virtual clock while the relay and its raw clients run.
    bool Until(const std::function<bool()>& done, double seconds = 5, double frame = 1.0 / 30) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            if (relay.relay)
                relay.Pump(0.001);
            else
                room.WaitForTraffic(0.001);
            engine.Step(frame);
        }
        return true;
    }
    void Settle(double realSeconds) {
        Until([] { return false; }, realSeconds);
    }
    // Ann, the harness's first player, opens a two-seat Classic private room at a stake of 10.
    void OpenAnnsPrivateRoom(const std::string& code) {
        TestClient& ann = relay.Player("Ann");
        wire::RoomOptions two;
        two.maxPlayers = 2;
        two.properties = {{"betAmount", std::int32_t{10}}, {"SelectedMode", std::string("Classic")}};
        two.lobbyKeys = {"betAmount", "SelectedMode"};
        relay.Create(ann, code, two);
    }
    // Signs in anew, so the chat connects: through a fake that reaches the channel.
    std::shared_ptr<testing_support::FakeChatClient::Script> chatScript;
    void SignInToFakeChat() {
        auto script = chatScript = std::make_shared<testing_support::FakeChatClient::Script>();
        crossrace::ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
            return std::make_unique<testing_support::FakeChatClient>(l, script);
        };
        GameManager::Instance().SetNetworkAuthenticationToken("token-me-2");
        engine.Step(1.0 / 60);
        ASSERT_NE(script->last(), nullptr);
        script->last()->ServerConnects();
        script->last()->ServerSubscribes();
    }
    void EnterLobby(bool privateRoom = false) {
        GameManager::Instance().PrivateRoomSelected = privateRoom;
        engine.LoadScene(crossrace::scenes::kLobby);
        ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kLobby && room.InLobby() &&
                                       !driver.IsShown("Loading") && Controller()->balance.has_value(); }))
            << room.LastDisconnectReason();
    }
    RoomSetupManager* Controller() { return engine.FindObjectOfType<RoomSetupManager>(true); }
    TempGameManager& Temp() { return *TempGameManager::instance; }
    std::string Message() { return driver.IsShown("LobbyMessage") ? driver.TextOf("LobbyMessage/Panel/Text") : ""; }

    // What the lobby searches for with `seats` Classic seats at a stake of 10.
    static engine::room::Table PublicSearch(int seats) {
        return {{"SelectedMode", std::string("Classic")},
                {"NumberOfPlayers", std::to_string(seats)},
                {"BetAmount", std::string("10")},
                {"tournament_id", std::string("0")},
                {"room_no", std::string("")}};
    }
    // A raw client in the public room that the lobby made for `seats`, stake 10.
    TestClient& JoinPublic(const std::string& name, int seats) {
        TestClient& c = relay.Player(name);
        c.Send(wire::JoinRandomRoom{PublicSearch(seats), 0});
        EXPECT_TRUE(relay.Expect<wire::JoinedRoom>(c).has_value()) << name;
        return c;
    }
    // A raw client that searches as the lobby does, making the room if none is there.
    TestClient& JoinOrCreatePublic(const std::string& name, int seats) {
        TestClient& c = relay.Player(name);
        wire::RoomOptions options{seats, PublicSearch(seats), {}, true, true, true};
        for (auto& [key, value] : options.properties) options.lobbyKeys.push_back(key);
        c.Send(wire::JoinOrCreateRoom{PublicSearch(seats), options});
        EXPECT_TRUE(relay.Expect<wire::JoinedRoom>(c).has_value()) << name;
        return c;
    }
    void PickPublic(int seats, const char* tile = "Stake2") {
        driver.Click("ModeClassic");
        driver.Click("Seats" + std::to_string(seats));
        driver.Click(tile);
        ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    }
    std::vector<std::string> SeatIds() {
        std::vector<std::string> ids;
        for (auto& seat : Controller()->Seats()) ids.push_back(seat ? seat->userId : "");
        return ids;
    }
};

}  // namespace lobby_test
