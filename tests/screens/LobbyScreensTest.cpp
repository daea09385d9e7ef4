// Pictures of the lobby's screens, connected to an in-process relay with
// other players as its raw clients and a stand-in web service for the balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "RelayHarness.h"
#include "common/FakeChatClient.h"
#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "lobby/RoomSetupManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RelayAddress.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/Offscreen.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"

using namespace crossrace;
namespace wire = engine::room::wire;

namespace {

struct LobbyScreens : ::testing::Test {
    testing_support::LogCapture log;
    relay_test::RelayHarness relay;
    testing_support::LocalServer web;
    engine::Engine engine;
    engine::room::RoomClient& room = engine::room::RoomClient::Instance();

    void SetUp() override {
        unsetenv("CROSSRACE_RELAY");
        web.server().Get("/api/players/balance", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"data\": {\"balance\": 30}}", "application/json");
        });
        relay_test::ServeTickets(web.server(), relay.web);
        web.Start();
        engine::Preferences::OpenInMemory();
        relay.web.Add("token-ana", "p000000000000021", "Ana");
        engine::Preferences::SetString("login", "yes");
        engine::Preferences::SetString("PlayerName", "Ana");
        engine::Preferences::SetString("token", "token-ana");
        engine::Preferences::SetString("playerid", "p000000000000021");
        engine::Preferences::SetString(engine::room::RelayAddress::kPreferenceKey,
                                       "127.0.0.1:" + std::to_string(relay.port));
        engine::Random::InitState(21);
        room.Reset();
        scenes::RegisterAllScenes();
        engine.LoadSceneNow(scenes::kStart);
        for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60.0);
        GameManager::Instance().adminurl = web.Url();
    }
    void TearDown() override { room.Reset(); }

    bool Until(const std::function<bool()>& done, double seconds = 5) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            relay.Pump(0.001);
            engine.Step(1.0 / 60.0);
        }
        return true;
    }
    bool Shown(const std::string& name) {
        engine::Object* o = engine.Find(name);
        return o && o->activeInHierarchy();
    }
    void Enter(bool privateRoom) {
        GameManager::Instance().PrivateRoomSelected = privateRoom;
        engine.LoadScene(scenes::kLobby);
        ASSERT_TRUE(Until([&] {
            auto* setup = engine.FindObjectOfType<RoomSetupManager>(true);
            return engine.ActiveSceneName() == scenes::kLobby && room.InLobby() && !Shown("Loading") && setup &&
                   setup->balance;
        }));
        Until([] { return false; }, 0.2);
    }
    void Click(const std::string& name) {
        engine::Object* o = engine.Find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        engine.input().ClickAt(o->GetCanvasRect().Center());
        Until([] { return false; }, 0.05);
    }
    void Picture(const std::string& name) {
        engine::sdl::Offscreen picture(1080, 1920);
        ASSERT_TRUE(picture.ok()) << picture.error();
        picture.Draw(engine);
        std::filesystem::create_directories(CROSSRACE_SCREENS_DIR);
        ASSERT_TRUE(picture.SavePng(std::string(CROSSRACE_SCREENS_DIR) + "/" + name + ".png")) << picture.error();
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 1920; y += 40)
            for (int x = 0; x < 1080; x += 40) {
                SDL_Color c = picture.Pixel(x, y);
                colours.insert(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
            }
        EXPECT_GE(colours.size(), 8u) << name << " looks blank";
    }
};

}  // namespace

TEST_F(LobbyScreens, TheLobbyAndTheWaitingRoomWithTwoPlayers) {
    Enter(false);
    Click("Seats4");
    Picture("lobby");

    Click("Stake2");
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    auto& bob = relay.Player("Bob");
    bob.Send(wire::JoinRandomRoom{{{"SelectedMode", std::string("Classic")},
                                   {"NumberOfPlayers", std::string("4")},
                                   {"BetAmount", std::string("10")},
                                   {"tournament_id", std::string("0")},
                                   {"room_no", std::string("")}},
                                  0});
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    // A few of the 30 s gone, the placeholders part way through their breath.
    for (int i = 0; i < 200; ++i) {
        relay.Pump(0.0005);
        engine.Step(1.0 / 60.0);
    }
    Picture("waiting-room");
}

TEST_F(LobbyScreens, ThePrivateRoomsStakePageAndItsPanelWithTheCode) {
    // Two friends online on the chat (a stand-in for the server), one offline.
    auto script = std::make_shared<testing_support::FakeChatClient::Script>();
    crossrace::ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
        return std::make_unique<testing_support::FakeChatClient>(l, script);
    };
    GameManager::Instance().SetNetworkAuthenticationToken("chat-token");
    engine.Step(1.0 / 60.0);
    ASSERT_NE(script->last(), nullptr);
    script->last()->ServerConnects();
    script->last()->ServerSubscribes();
    crossrace::ChatManager::Instance->AddFriends({"p200000000000002", "p300000000000003", "p400000000000004"});
    crossrace::FriendList::SetName("p200000000000002", "Bea");
    crossrace::FriendList::SetName("p300000000000003", "Cal");
    script->last()->Status("p200000000000002", 2);
    script->last()->Status("p300000000000003", 2);
    Enter(true);
    Click("Seats4");
    Click("CreateRoomButton");
    Picture("private-stakes");

    Click("FriendStake2");
    ASSERT_TRUE(Until([&] { return Shown("PrivateRoom") && room.InRoom(); }));
    auto& pat = relay.Player("Pat");
    ASSERT_TRUE(relay.JoinByName(pat, room.CurrentRoom().name).has_value());
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    Until([] { return false; }, 0.3);
    Click("CopyButton");
    Click("InviteRow0/InviteButton");
    Picture("private-room");
    crossrace::ChatManager::MakeClient = nullptr;
}
