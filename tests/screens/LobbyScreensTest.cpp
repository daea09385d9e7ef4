// Pictures of the lobby's screens, connected to an in-process relay with
// other players as its raw clients and a stand-in web service for the balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "MatchFollower.h"
#include "RelayHarness.h"
#include "common/FakeChatClient.h"
#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "lobby/RoomSetupManager.h"
#include "match/OfflineGameplay.h"
#include "platform/ui/InputField.h"
#include "turn/BoardModel.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RelayAddress.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/Offscreen.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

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

    // Steps the relay and the engine in turns on this one thread; neither moves on unless this
    // loop runs, so a plain sleep would wait in vain. The limit is in real seconds, while the
    // engine gets a sixtieth of a second at each turn however long that took. Returns false when
    // the time is up.
    bool Until(const std::function<bool()>& done, double seconds = 5) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            relay.Pump(0.001);
            engine.Step(1.0 / 60.0);
        }
        return true;
    }
    // An object that does not exist counts as not shown, the same as one that is hidden.
    bool Shown(const std::string& name) {
        engine::Object* o = engine.Find(name);
        return o && o->activeInHierarchy();
    }
    void Enter(bool privateRoom) {
        // Chosen before the scene is loaded, so that the lobby finds the choice already made when
        // it sets itself up.
        GameManager::Instance().PrivateRoomSelected = privateRoom;
        engine.LoadScene(scenes::kLobby);
        // Waits for everything the pictures depend on: the scene is active, the relay has let the
        // client into its lobby, the loading sign is gone and the balance has arrived. The balance
        // counts as arrived when it is not zero, so the service must answer with some other
        // number, here 30.
        ASSERT_TRUE(Until([&] {
            auto* setup = engine.FindObjectOfType<RoomSetupManager>(true);
            return engine.ActiveSceneName() == scenes::kLobby && room.InLobby() && !Shown("Loading") && setup &&
                   setup->balance;
        }));
        // A condition that never holds makes this a plain wait of 0.2 s with both sides running;
        // the false it returns means nothing.
        Until([] { return false; }, 0.2);
    }
    // Clicks the middle of the object through the input, as a player would, instead of calling its
    // handler. A failed assertion here ends only this helper, and the test goes on with its next
    // line.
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
        // One sample every 40 pixels: 27 across and 48 down, 1296 in all. Fewer than 8 different
        // colours among them means that the screen was hardly drawn.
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
    // Bob has to land in the room that the clicks opened, or the wait for two players runs out.
    // His properties therefore repeat the choice made above, with four seats and a stake of 10;
    // other buttons would need other values here.
    bob.Send(wire::JoinRandomRoom{{{"SelectedMode", std::string("Classic")},
                                   {"NumberOfPlayers", std::string("4")},
                                   {"BetAmount", std::string("10")},
                                   {"tournament_id", std::string("0")},
                                   {"room_no", std::string("")}},
                                  0});
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    // A few of the 30 s gone, the placeholders part way through their breath.
    for (int i = 0; i < 200; ++i) {
        // 200 frames are about 3.3 s for the engine. The relay is pumped along with them so that
        // the connection is served meanwhile.
        relay.Pump(0.0005);
        engine.Step(1.0 / 60.0);
    }
    Picture("waiting-room");
}

TEST_F(LobbyScreens, ThePrivateRoomsStakePageAndItsPanelWithTheCode) {
    // Two friends online on the chat (a stand-in for the server), one offline.
    auto script = std::make_shared<testing_support::FakeChatClient::Script>();
    // The chat manager builds its client through this hook. The script is shared with the lambda,
    // so the test can reach the client made later and play the server's part.
    crossrace::ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
        return std::make_unique<testing_support::FakeChatClient>(l, script);
    };
    GameManager::Instance().SetNetworkAuthenticationToken("chat-token");
    // The client is made during the step that follows the token, so there is nothing to speak to
    // before it.
    engine.Step(1.0 / 60.0);
    ASSERT_NE(script->last(), nullptr);
    // The order follows a real session: connected, then subscribed, and only then friends and
    // their status.
    script->last()->ServerConnects();
    script->last()->ServerSubscribes();
    crossrace::ChatManager::Instance->AddFriends({"p200000000000002", "p300000000000003", "p400000000000004"});
    crossrace::FriendList::SetName("p200000000000002", "Bea");
    crossrace::FriendList::SetName("p300000000000003", "Cal");
    // Only the first two friends get a status; the third keeps the state it was added with and is
    // the offline one.
    script->last()->Status("p200000000000002", 2);
    script->last()->Status("p300000000000003", 2);
    Enter(true);
    Click("Seats4");
    Click("CreateRoomButton");
    Picture("private-stakes");

    Click("FriendStake2");
    // Both are needed: the panel must be showing, and the room must exist before its name can be
    // given to Pat.
    ASSERT_TRUE(Until([&] { return Shown("PrivateRoom") && room.InRoom(); }));
    auto& pat = relay.Player("Pat");
    ASSERT_TRUE(relay.JoinByName(pat, room.CurrentRoom().name).has_value());
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    Until([] { return false; }, 0.3);
    Click("CopyButton");
    Click("InviteRow0/InviteButton");
    Picture("private-room");
    // The hook is static and would hand this test's fake client to whichever test runs next.
    crossrace::ChatManager::MakeClient = nullptr;
}

namespace {

// Ann and Bob in a private room's running match, played by their raw clients.
struct PlayersMatch {
    relay_test::TestClient& ann;
    relay_test::TestClient& bob;
    std::unique_ptr<relay_test::MatchFollower> annView, bobView;

    PlayersMatch(relay_test::RelayHarness& h, const std::string& code)
        : ann(h.Player("Ann")), bob(h.Player("Bob")) {
        engine::room::Table props{{"SelectedMode", std::string("Classic")}, {"betAmount", 10}};
        h.Create(ann, code, {2, props, {"betAmount", "SelectedMode"}, true, true, true});
        h.JoinByName(bob, code);
        ann.Send(wire::SetRoomFlags{false, false});
        annView = std::make_unique<relay_test::MatchFollower>(h.Expect<wire::MatchSeats>(ann).value_or(wire::MatchSeats{}));
        bobView = std::make_unique<relay_test::MatchFollower>(h.Expect<wire::MatchSeats>(bob).value_or(wire::MatchSeats{}));
    }
    void Follow() {
        annView->Follow(ann);
        bobView->Follow(bob);
    }
    std::string Key() const {
        for (auto& m : ann.inbox)
            if (auto* k = std::get_if<wire::WatchKey>(&m)) return k->key;
        return "";
    }
    std::string AnnId() const {
        for (auto& m : ann.inbox)
            if (auto* w = std::get_if<wire::Welcome>(&m)) return w->userId;
        return "";
    }
};

std::string Positions(const crossrace::rules::Match& m) {
    std::string out;
    for (int s = 0; s < m.SeatCount(); ++s)
        for (int step : m.GetSeat(s).step) out += std::to_string(step) + ",";
    return out + "turn " + std::to_string(m.Turn());
}

}  // namespace

// The private room page watches a running match by its code: the board comes
// up without a seat, where the players' boards stand, and Menu leaves it.
TEST_F(LobbyScreens, AMatchWatchedByItsCodeFromThePrivateRoomPage) {
    relay_test::RelayHarness fast([](relay_test::RelayConfig& c) { c.timeScale = 10; });
    engine::Preferences::SetString(engine::room::RelayAddress::kPreferenceKey, "127.0.0.1:" + std::to_string(fast.port));
    fast.web.Add("token-ana", "p000000000000021", "Ana");
    // The game's tickets must be signed with the key this relay checks.
    testing_support::LocalServer fastWeb;
    relay_test::ServeTickets(fastWeb.server(), fast.web);
    fastWeb.Start();
    GameManager::Instance().adminurl = fastWeb.Url();
    PlayersMatch players(fast, "515151");
    auto play = [&](const std::function<bool()>& done, double seconds = 10) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            fast.Pump(0.001);
            players.Follow();
            engine.Step(1.0 / 60.0);
        }
        return true;
    };
    ASSERT_TRUE(play([&] { return players.annView->Heard().size() >= 12; }));

    GameManager::Instance().PrivateRoomSelected = true;
    engine.LoadScene(scenes::kLobby);
    ASSERT_TRUE(play([&] { return engine.ActiveSceneName() == scenes::kLobby && room.InLobby(); }));
    engine.Find("CodeField")->GetComponent<engine::InputField>()->SetText("515151");
    Picture("private-watch-code");
    engine.input().ClickAt(engine.Find("WatchButton")->GetCanvasRect().Center());
    ASSERT_TRUE(play([&] {
        auto* game = OfflineGameplay::instance;
        return game && game->Watching() && game->_startTimer && game->HeldBack() == 0;
    }));
    EXPECT_TRUE(Shown("WatchBanner"));
    Picture("match-watching");

    // To the end, where its board stands where the players' stand.
    ASSERT_TRUE(play([&] {
        auto* game = OfflineGameplay::instance;
        return players.ann.Count<wire::MatchEnded>() > 0 && game->gameover && !game->AwaitingRanking();
    }, 60));
    EXPECT_EQ(Positions(BoardModel::Of(*OfflineGameplay::instance)), Positions(players.annView->State()));
    EXPECT_FALSE(Shown("Ranking/Content/PlayAgain"));
    Picture("match-watched-ranking");
    Click("Ranking/Content/Menu");
    ASSERT_TRUE(play([&] { return engine.ActiveSceneName() == scenes::kMenu; }));
    EXPECT_EQ(players.ann.Count<wire::PlayerLeft>(), 0);
}

// Friends offers Watch on a friend whose presence carries its match's key.
TEST_F(LobbyScreens, AFriendsMatchWatchedFromTheFriendsList) {
    auto script = std::make_shared<testing_support::FakeChatClient::Script>();
    crossrace::ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
        return std::make_unique<testing_support::FakeChatClient>(l, script);
    };
    PlayersMatch players(relay, "525252");
    GameManager::Instance().SetMyPlayFabId("p000000000000021");
    GameManager::Instance().SetNetworkAuthenticationToken("chat-token");
    engine.Step(1.0 / 60.0);
    ASSERT_NE(script->last(), nullptr);
    script->last()->ServerConnects();
    script->last()->ServerSubscribes();
    crossrace::ChatManager::Instance->AddFriends({players.AnnId(), "p300000000000003"});
    crossrace::FriendList::SetName(players.AnnId(), "Ann");
    crossrace::FriendList::SetName("p300000000000003", "Cal");
    script->last()->Status(players.AnnId(), 2, std::string(crossrace::ChatManager::kWatchPrefix) + players.Key());
    script->last()->Status("p300000000000003", 2);
    Click("FriendsButton");
    EXPECT_TRUE(Shown("WatchButton0"));
    EXPECT_FALSE(Shown("WatchButton1"));
    Picture("friends-watch");

    Click("WatchButton0");
    ASSERT_TRUE(Until([&] {
        players.Follow();
        return OfflineGameplay::instance && OfflineGameplay::instance->Watching();
    }));
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, "p000000000000021");
    crossrace::ChatManager::MakeClient = nullptr;
}

// While the window plays a match, its presence offers it to friends by the
// key the relay sent its seat, and takes the offer back when it leaves.
TEST_F(LobbyScreens, APlayersPresenceOffersItsMatchWhileItPlays) {
    auto script = std::make_shared<testing_support::FakeChatClient::Script>();
    crossrace::ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
        return std::make_unique<testing_support::FakeChatClient>(l, script);
    };
    GameManager::Instance().SetMyPlayFabId("p000000000000021");
    GameManager::Instance().SetNetworkAuthenticationToken("chat-token");
    engine.Step(1.0 / 60.0);
    ASSERT_NE(script->last(), nullptr);
    script->last()->ServerConnects();
    script->last()->ServerSubscribes();
    auto offered = [&] { return script->statusTexts.empty() ? std::string("none") : script->statusTexts.back(); };
    EXPECT_EQ(offered(), "");

    room.SetOfflineMode(false);
    room.SetTicketSource(WebApi::RelayTickets());
    ASSERT_TRUE(room.ConnectUsingSettings("token-ana"));
    ASSERT_TRUE(Until([&] { return room.IsConnected(); }));
    room.CreateRoom("535353", {{"SelectedMode", std::string("Classic")}, {"betAmount", 0}}, 2);
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    auto& pat = relay.Player("Pat");
    ASSERT_TRUE(relay.JoinByName(pat, "535353"));
    room.SetRoomOpen(false);
    ASSERT_TRUE(Until([&] { return pat.Count<wire::WatchKey>() > 0 && !room.WatchKey().empty(); }));
    std::string key = pat.Take<wire::WatchKey>()->key;
    ASSERT_TRUE(Until([&] { return offered() != ""; }));
    EXPECT_EQ(offered(), crossrace::ChatManager::kWatchPrefix + key);

    room.LeaveRoom(false);
    EXPECT_TRUE(Until([&] { return offered() == ""; }));
    crossrace::ChatManager::MakeClient = nullptr;
}
