// The lobby scene as a player uses it, against an in-process relay on
// loopback (other players are raw clients of it) and a stand-in web service
// for the balance and pictures.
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

using crossrace::GameManager;
using crossrace::RoomSetupManager;
using crossrace::TempGameManager;
using engine::room::RoomClient;
using relay_test::RelayHarness;
using relay_test::TestClient;
namespace wire = engine::room::wire;

namespace {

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
    // A process-wide singleton, not a member of its own, so its connection would carry over from
    // one test to the next without the Reset calls in SetUp and TearDown.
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
        // Two clocks run here: the deadline counts real seconds, while each pass moves the game on
        // by `frame` virtual seconds. With frame at 0.25, thirty game seconds take 120 passes,
        // which fit well inside a ten-second deadline.
        double end = relay_test::Now() + seconds;
        // The condition is tested before the deadline, so one that already holds succeeds without
        // stepping the engine at all.
        while (!done()) {
            if (relay_test::Now() > end) return false;
            // Pumping the relay moves its traffic and paces the loop. Once a test has destroyed
            // the relay there is nothing to pump, so the wait goes to the client's own socket
            // instead.
            if (relay.relay)
                relay.Pump(0.001);
            else
                room.WaitForTraffic(0.001);
            engine.Step(frame);
        }
        return true;
    }
    // The condition never holds, so the loop runs its full time and the false result is ignored.
    // Used before checking that something did not happen.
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
    // The factory must be set before the new token, because the step after it makes the client.
    // Callers clear MakeClient when they finish, as it is static and would otherwise serve later
    // tests too.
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
    // Returns once the lobby is ready for clicks: scene active, relay lobby joined, loading screen
    // gone and balance known. The balance matters because stake tiles and joins are judged against
    // it. A test about a lobby that never gets that far, or about the balance arriving late, has
    // to load the scene itself.
    void EnterLobby(bool privateRoom = false) {
        GameManager::Instance().PrivateRoomSelected = privateRoom;
        engine.LoadScene(crossrace::scenes::kLobby);
        ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kLobby && room.InLobby() &&
                                       !driver.IsShown("Loading") && Controller()->balance.has_value(); }))
            << room.LastDisconnectReason();
    }
    RoomSetupManager* Controller() { return engine.FindObjectOfType<RoomSetupManager>(true); }
    TempGameManager& Temp() { return *TempGameManager::instance; }
    // An empty result means that no message is on screen, which lets tests wait for a message with
    // !Message().empty().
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

}  // namespace

TEST_F(Lobby, StakeTilesShowThePoolForTheSeatsAndRefuseAStakeTheBalanceCannotCover) {
    balance = 20;
    EnterLobby();
    struct Case {
        const char* seats;
        const char* tile;
        const char* win;
    };
    // Tiles 0..5 hold 0, 5, 10, 25, 50, 100.
    for (auto c : {Case{"Seats4", "Stake3", "80 coins"}, Case{"Seats2", "Stake3", "40 coins"},
                   Case{"Seats3", "Stake2", "24 coins"}}) {
        SCOPED_TRACE(c.seats);
        driver.Click(c.seats);
        driver.Frame();
        EXPECT_EQ(driver.TextOf(std::string(c.tile) + "/Win"), c.win);
    }
    EXPECT_EQ(driver.TextOf("Stake0"), "Free");
    // 25 is more than the 20 coins: the tile says why and a click does nothing.
    EXPECT_FALSE(driver.IsShown("Stake3/Win"));
    EXPECT_EQ(driver.TextOf("Stake3/Reason"), "You have 20");
    driver.Click("Stake3");
    Settle(0.2);
    EXPECT_FALSE(room.InRoom());
    EXPECT_FALSE(driver.IsShown("WaitingForPlayers"));
    // A typed stake the balance cannot cover is told so.
    driver.Type("StakeField", "21");
    driver.Click("PlayStakeButton");
    EXPECT_NE(Message().find("does not cover a stake of 21"), std::string::npos) << Message();
    driver.Click("OkButton");
    // Whole coins only: a half would be played and registered as the whole below it.
    auto* field = driver.Get<engine::InputField>("StakeField");
    for (const char* typed : {"ten", "10.5", "-5", ""}) {
        SCOPED_TRACE(typed);
        field->SetText("");
        driver.Type("StakeField", typed);
        driver.Click("PlayStakeButton");
        EXPECT_NE(Message().find("A stake is a whole number of coins"), std::string::npos) << Message();
        driver.Click("OkButton");
        EXPECT_FALSE(driver.IsShown("WaitingForPlayers"));
    }
    field->SetText("");
    driver.Type("StakeField", "10");
    driver.Click("PlayStakeButton");
    EXPECT_TRUE(driver.IsShown("WaitingForPlayers")) << Message();
    EXPECT_EQ(crossrace::TempGameManager::instance->betAmount, 10);
}

// The web service away when the lobby opens, back a little later: the
// balance comes without leaving the lobby, and the stakes open with it.
TEST_F(Lobby, TheBalanceIsAskedAgainUntilTheServiceAnswers) {
    balanceStatus = 503;
    GameManager::Instance().PrivateRoomSelected = false;
    engine.LoadScene(crossrace::scenes::kLobby);
    ASSERT_TRUE(Until([&] { return room.InLobby() && balanceAsked >= 2; }, 10));
    EXPECT_EQ(driver.TextOf("Status/Balance"), "");
    EXPECT_EQ(driver.TextOf("Stake3/Reason"), "Balance unknown");
    balanceStatus = 200;
    // Asked again within a few seconds of the virtual clock.
    double askedAt = engine.time();
    ASSERT_TRUE(Until([&] { return driver.TextOf("Status/Balance") == "1000 coins"; }, 10));
    EXPECT_LE(engine.time() - askedAt, 4.5);
    driver.Frame();
    EXPECT_TRUE(driver.IsShown("Stake3/Win"));
    EXPECT_TRUE(driver.Get<engine::Button>("Stake3")->interactable);
    // A refusal is not asked again.
    int asked = balanceAsked;
    balanceStatus = 401;
    engine.LoadScene(crossrace::scenes::kLobby);
    ASSERT_TRUE(Until([&] { return balanceAsked > asked; }));
    Settle(0.5);
    engine.Advance(20);
    Settle(0.2);
    EXPECT_EQ(balanceAsked, asked + 1);
}

TEST_F(Lobby, TheModeIsTheMenusOnlineChoiceNotTheLastOfflineMatchs) {
    Temp().onlineMode = crossrace::SelectedGameMode::Terminate;
    Temp().selectedGameMode = crossrace::SelectedGameMode::Raid;  // a Raid against the computer
    EnterLobby();
    EXPECT_EQ(Temp().selectedGameMode, crossrace::SelectedGameMode::Terminate);
    EXPECT_EQ(driver.TextOf("ModeTerminate"), "Quick");
}

TEST_F(Lobby, TheAccountIsTheIdentityAndThePlayerCountShowsOnline) {
    EnterLobby();
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, "pmeplayer1");
    EXPECT_EQ(GameManager::Instance().MyName, "Meg");
    EXPECT_EQ(driver.TextOf("Status/PlayerName"), "Meg");
    EXPECT_EQ(driver.TextOf("Status/Balance"), "1000 coins");
    relay.Player("Other");
    // Two counts the player and "Other", both connected to the same relay.
    ASSERT_TRUE(Until([&] { return driver.TextOf("OnlinePlayers") == "2"; }, 5));
    // Back in the lobby later: the connection is kept, no second one is made.
    engine.LoadScene(crossrace::scenes::kMenu);
    driver.Frame();
    EnterLobby();
    EXPECT_TRUE(room.IsConnected());
}

TEST_F(Lobby, PlayersAreSeatedByUserIdAndTheFullRoomLaunchesThreeSecondsLater) {
    EnterLobby();
    PickPublic(3);
    EXPECT_TRUE(driver.IsShown("WaitingForPlayers"));
    EXPECT_EQ(driver.TextOf("WaitingForPlayers/Panel/Match"), "Classic \xC2\xB7 3 players \xC2\xB7 10 coins");
    TestClient& bob = JoinPublic("Bob", 3);
    ASSERT_TRUE(Until([&] { return SeatIds()[1] != ""; }));
    EXPECT_TRUE(log.Has("All Players Not Yet Joined!"));
    // Bob's place in the waiting room shows him; the third is still the placeholder.
    auto* waiting = engine.FindObjectOfType<crossrace::WaitingForPlayersManager>(true);
    EXPECT_FALSE(waiting->IsPlaceholder(1));
    EXPECT_TRUE(waiting->IsPlaceholder(2));
    EXPECT_EQ(driver.TextOf("WaitingForPlayers/Panel/Seat1/Name"), "Bob");

    // Bob leaves before the room is full: his seat is free for the next one.
    bob.Send(wire::LeaveRoom{});
    ASSERT_TRUE(Until([&] { return SeatIds()[1] == ""; }));
    TestClient& cyd = JoinPublic("Cyd", 3);
    TestClient& dee = JoinPublic("Dee", 3);
    ASSERT_TRUE(Until([&] { return room.CurrentRoom().isOpen == false; }));
    double closedAt = engine.time();
    // The master closed the room and told the others to load.
    for (TestClient* c : {&cyd, &dee}) {
        ASSERT_TRUE(Until([&] { return c->Count<wire::Event>() > 0; }));
        EXPECT_EQ(c->Take<wire::Event>()->code, 19);
    }
    EXPECT_EQ(Temp().playersInfo.size(), 3u);
    ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }, 10, 0.1));
    EXPECT_GE(engine.time() - closedAt, 2.9);
    std::vector<std::string> ids;
    for (auto& p : Temp().playersInfo) ids.push_back(p.userId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "pmeplayer1"), 1);
    EXPECT_EQ(Temp().betAmount, 10.0f);
}

TEST_F(Lobby, AfterTheWaitComputerPlayersFillTheRoomOrThePlayerIsToldNobodyCame) {
    for (bool bots : {true, false}) {
        SCOPED_TRACE(bots);
        engine::Preferences::SetString(RoomSetupManager::kBotsSetting, bots ? "on" : "off");
        EnterLobby();
        PickPublic(4);
        TestClient& bob = JoinPublic(bots ? "Bob" : "Ben", 4);
        ASSERT_TRUE(Until([&] { return SeatIds()[1] != ""; }));
        // Thirty ticks of a second, then the limit.
        ASSERT_TRUE(Until([&] { return log.Has("Crossed Limit"); }, 10, 0.25));
        if (bots) {
            EXPECT_EQ(SeatIds(), (std::vector<std::string>{"pmeplayer1", SeatIds()[1], "_Bot2", "_Bot3"}));
            std::vector<std::string> expected;
            for (auto& id : SeatIds()) expected.push_back(id + (id.rfind("_Bot", 0) == 0 ? " bot" : ""));
            std::sort(expected.begin(), expected.end());
            ASSERT_TRUE(Until([&] { return bob.Count<wire::Event>() > 0; }));
            auto addBot = bob.Take<wire::Event>();
            EXPECT_EQ(addBot->code, 18);
            ASSERT_TRUE(addBot->content.has_value());
            EXPECT_EQ(engine::room::GetText(*addBot->content, "humans").value_or(""), "pmeplayer1," + SeatIds()[1]);
            ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }, 10, 0.1));
            // The relay's seats, in the shared order: its computer players beside the two people.
            std::vector<std::string> seated;
            for (auto& p : Temp().playersInfo) seated.push_back(p.userId + (p.isBot ? " bot" : ""));
            EXPECT_EQ(seated, expected);
            // Left, not dropped: the relay would hold a dropped seat and put the next sign-in back.
            room.LeaveRoom(false);
            ASSERT_TRUE(Until([&] { return bob.Count<wire::PlayerLeft>() > 0; }));
        } else {
            ASSERT_TRUE(Until([&] { return !room.InRoom(); }));
            EXPECT_TRUE(log.Has("Closing Room"));
            EXPECT_NE(Message().find("Nobody was found for this match."), std::string::npos);
            EXPECT_FALSE(driver.IsShown("WaitingForPlayers"));
            EXPECT_TRUE(driver.IsShown("PublicPage"));
            // No second search behind the player's back; one when asked.
            Settle(1.5);
            EXPECT_FALSE(room.InRoom());
            EXPECT_TRUE(room.InLobby());
            driver.Click("RetryButton");
            ASSERT_TRUE(Until([&] { return room.InRoom(); }));
            EXPECT_TRUE(driver.IsShown("WaitingForPlayers"));
        }
        room.Reset();
        log.Clear();
    }
}

// A player who leaves as the wait runs out is no seat of the match, although
// this device had not heard of it when it closed the room: the seats are the
// relay's, the players in the room at its close.
TEST_F(Lobby, APlayerWhoLeavesAsTheRoomClosesGetsNoSeat) {
    engine::Preferences::SetString(RoomSetupManager::kBotsSetting, "on");
    EnterLobby();
    PickPublic(4);
    TestClient& bob = JoinPublic("Bob", 4);
    ASSERT_TRUE(Until([&] { return SeatIds()[1] != ""; }));
    ASSERT_TRUE(Until([&] { return Controller()->_joinAttemptCount == crossrace::AppConstants::MaxNumberOfTimesRoomJoinFail; },
                      10, 0.25));
    // Bob's leave reaches the relay first; this device closes the room before it hears of it.
    bob.Send(wire::LeaveRoom{});
    for (int i = 0; i < 8 && !log.Has("Crossed Limit"); ++i) engine.Step(0.25);
    ASSERT_TRUE(log.Has("Crossed Limit"));
    std::vector<std::string> local = SeatIds();
    EXPECT_EQ(local[2], "_Bot2");
    std::string bobId = local[1];
    ASSERT_NE(bobId.rfind("_Bot", 0), 0u) << "this device still counts Bob in";
    ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }, 10, 0.1));
    ASSERT_EQ(Temp().playersInfo.size(), 4u);
    for (auto& seat : Temp().playersInfo) {
        EXPECT_NE(seat.userId, bobId);
        EXPECT_EQ(seat.isBot, seat.userId != "pmeplayer1") << seat.userId;
    }
}

TEST_F(Lobby, CancelInTheWaitingRoomLeavesTheRoomAndStopsLooking) {
    EnterLobby();
    PickPublic(2);
    driver.Click("WaitingForPlayers/Panel/BackButton");
    ASSERT_TRUE(Until([&] { return !room.InRoom(); }));
    // Long enough for a delayed search to show itself; the log check below also catches an attempt
    // that never reached a room.
    Settle(1.5);
    EXPECT_FALSE(room.InRoom());
    EXPECT_FALSE(log.Has("Attempting to Join Room"));
}

TEST_F(Lobby, WaitingRoomShowsOneFramePerSeat) {
    EnterLobby();
    auto* waiting = engine.FindObjectOfType<crossrace::WaitingForPlayersManager>(true);
    struct Case {
        int seats;
        std::vector<bool> shown;
    };
    // Two seats use frames 0 and 2, not 0 and 1. A count outside two to four hides all the frames,
    // and 5 is also logged as an error.
    for (auto c : {Case{2, {true, false, true, false}}, Case{3, {true, true, true, false}},
                   Case{4, {true, true, true, true}}, Case{0, {false, false, false, false}},
                   Case{5, {false, false, false, false}}}) {
        SCOPED_TRACE(c.seats);
        Temp().numberOfPlayers = c.seats;
        // The seat count is written straight to the shared state and Refresh called by hand, so no
        // room is needed. The waiting screen stays closed, which is why each frame's own active
        // flag is read rather than whether it is shown.
        waiting->Refresh();
        for (int f = 0; f < 4; ++f) EXPECT_EQ(waiting->playerAvatars[f]->activeSelf(), c.shown[f]) << f;
    }
    EXPECT_TRUE(log.Has("Oops Something happened in Number of Players5"));
}

// Esc goes back a step as the open screen's own back button does, and from
// the lobby's first page to the menu.
TEST_F(Lobby, EscGoesBackAStepAndFromTheFirstPageToTheMenu) {
    // Four steps are walked in turn: the waiting room, the private stake page, a private room and
    // the lobby's first page. The two that hold a room must also leave it, which takes a trip to
    // the relay and so is waited for.
    EnterLobby();
    PickPublic(2);
    ASSERT_TRUE(driver.IsShown("WaitingForPlayers"));
    driver.Press(engine::Key::Escape);
    ASSERT_TRUE(Until([&] { return !room.InRoom(); }));
    EXPECT_FALSE(driver.IsShown("WaitingForPlayers"));

    driver.Click("PrivateTab");
    driver.Click("CreateRoomButton");
    ASSERT_TRUE(driver.IsShown("PrivateStakePage"));
    driver.Press(engine::Key::Escape);
    EXPECT_FALSE(driver.IsShown("PrivateStakePage"));
    EXPECT_TRUE(driver.IsShown("PlayFriendsPage"));

    driver.Click("CreateRoomButton");
    driver.Click("FriendStake1");
    ASSERT_TRUE(Until([&] { return driver.IsShown("PrivateRoom") && room.InRoom(); }));
    driver.Press(engine::Key::Escape);
    ASSERT_TRUE(Until([&] { return !room.InRoom(); }));
    EXPECT_FALSE(driver.IsShown("PrivateRoom"));

    driver.Press(engine::Key::Escape);
    // The scene change asked for by the key takes effect in a later frame, so one is run before
    // the active scene is read.
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), crossrace::scenes::kMenu);
}

TEST_F(Lobby, APrivateRoomHasASixDigitCodeCopiedOnRequestAndPlayIsTheMastersOnceFull) {
    EnterLobby(true);
    EXPECT_TRUE(driver.IsShown("PlayFriendsPage"));
    driver.Click("Seats2");
    driver.Click("CreateRoomButton");
    ASSERT_TRUE(driver.IsShown("PrivateStakePage"));
    driver.Click("FriendStake1");  // 5
    ASSERT_TRUE(Until([&] { return driver.IsShown("PrivateRoom"); }));
    std::string code = driver.TextOf("RoomCode");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(room.CurrentRoom().name, code);
    driver.Click("CopyButton");
    EXPECT_EQ(engine::Clipboard::Current().GetText(), code);
    EXPECT_EQ(driver.TextOf("Copied"), "Copied");
    EXPECT_FALSE(driver.IsShown("PlayButton"));
    // A two-seat room shows one friend's place.
    EXPECT_TRUE(driver.IsShown("PrivateRoom/Panel/Friend0"));
    EXPECT_FALSE(driver.IsShown("PrivateRoom/Panel/Friend1"));

    TestClient& pat = relay.Player("Pat");
    ASSERT_TRUE(relay.JoinByName(pat, code).has_value());
    ASSERT_TRUE(Until([&] { return driver.IsShown("PlayButton"); }));
    EXPECT_EQ(driver.TextOf("PrivateRoom/Panel/Friend0/Name"), "Pat");
    EXPECT_FALSE(room.CurrentRoom().isOpen);
    driver.Click("PlayButton");
    ASSERT_TRUE(Until([&] { return pat.Count<wire::Event>() > 0; }));
    EXPECT_EQ(pat.Take<wire::Event>()->code, 19);
    ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }, 10, 0.1));
    // The relay's seats in the shared order (by user id), with the room's stake.
    ASSERT_EQ(Temp().playersInfo.size(), 2u);
    auto& first = Temp().playersInfo[0];
    auto& second = Temp().playersInfo[1];
    EXPECT_LT(first.userId, second.userId);
    EXPECT_EQ((std::set<std::string>{first.playerName, second.playerName}), (std::set<std::string>{"Meg", "Pat"}));
    EXPECT_EQ(Temp().betAmount, 5.0f);
    EXPECT_TRUE(GameManager::Instance().PrivateRoomSelected);
}

TEST_F(Lobby, ACodeInUseIsDrawnAgainAndACreationThatKeepsFailingCanBeTriedAgain) {
    for (int taken : {1, RoomSetupManager::kMaxCodeAttempts}) {
        SCOPED_TRACE(taken);
        EnterLobby(true);
        // The codes the lobby will draw, taken by others first.
        engine::Random::InitState(77 + static_cast<std::uint64_t>(taken));
        // These draws use up the seeded sequence. Seeding again with the same value makes the
        // lobby draw the same codes in the same order.
        std::vector<std::string> codes;
        for (int k = 0; k < taken; ++k) codes.push_back(RoomSetupManager::DrawRoomCode());
        // The first code still free. With one taken, the lobby's first draw collides and its
        // second is this one.
        std::string next = RoomSetupManager::DrawRoomCode();
        for (auto& code : codes) {
            TestClient& owner = relay.Player("Owner");
            wire::RoomOptions options;
            options.maxPlayers = 2;
            relay.Create(owner, code, options);
        }
        // Seeding comes last before the clicks, so draws made while the owners' rooms were set up
        // cannot shift the sequence.
        engine::Random::InitState(77 + static_cast<std::uint64_t>(taken));
        driver.Click("CreateRoomButton");
        driver.Click("FriendStake0");
        // With fewer codes taken than attempts allowed, a redraw reaches the free code. With
        // exactly as many taken, every attempt collides and the lobby gives up with a message.
        if (taken < RoomSetupManager::kMaxCodeAttempts) {
            ASSERT_TRUE(Until([&] { return room.InRoom(); }));
            EXPECT_EQ(room.CurrentRoom().name, next);
        } else {
            ASSERT_TRUE(Until([&] { return !Message().empty(); }));
            EXPECT_NE(Message().find("The room could not be made"), std::string::npos);
            EXPECT_TRUE(driver.IsShown("RetryButton"));
            // Retry draws on from where the sequence stopped, past the taken codes, so the room
            // can now be made.
            driver.Click("RetryButton");
            ASSERT_TRUE(Until([&] { return room.InRoom(); }));
            EXPECT_EQ(room.CurrentRoom().name.size(), 6u);
        }
        room.Reset();
    }
}

TEST_F(Lobby, JoiningByCodeTellsThePlayerWhyItCannot) {
    // A full room and a closed one, made by others.
    TestClient& a = relay.Player("Ada");
    TestClient& b = relay.Player("Bea");
    wire::RoomOptions two;
    two.maxPlayers = 2;
    two.properties = {{"betAmount", std::int32_t{10}}, {"SelectedMode", std::string("Classic")}};
    two.lobbyKeys = {"betAmount", "SelectedMode"};
    relay.Create(a, "111111", two);
    ASSERT_TRUE(relay.JoinByName(b, "111111").has_value());
    TestClient& c = relay.Player("Cal");
    relay.Create(c, "222222", two);
    c.Send(wire::SetRoomFlags{false, true});
    EnterLobby(true);
    Settle(0.3);
    EXPECT_TRUE(Controller()->_roomInfos.empty()) << "private rooms are never listed";
    struct Case {
        const char* code;
        const char* says;
    };
    // The field keeps digits only, six at most.
    auto* field = driver.Get<engine::InputField>("CodeField");
    field->SetText("");
    driver.Type("CodeField", "12a4-56 78");
    EXPECT_EQ(field->text(), "124567");
    for (auto k : {Case{"333333", "No room has the code 333333."}, Case{"12a45", "A room code has six digits."},
                   Case{"111111", "That room is full."}, Case{"222222", "That room is closed"}}) {
        SCOPED_TRACE(k.code);
        driver.Get<engine::InputField>("CodeField")->SetText("");
        driver.Type("CodeField", k.code);
        driver.Click("JoinButton");
        ASSERT_TRUE(Until([&] { return !Message().empty(); }));
        EXPECT_NE(Message().find(k.says), std::string::npos) << Message();
        EXPECT_FALSE(room.InRoom());
        driver.Click("OkButton");
    }
    EXPECT_TRUE(log.Has("wrong code"));
}

TEST_F(Lobby, AnAcceptedInvitationJoinsItsRoomAndOneWhoseRoomIsGoneSaysSo) {
    OpenAnnsPrivateRoom("444444");
    GameManager::Instance().joincode = "444444";
    EnterLobby(true);
    ASSERT_TRUE(Until([&] { return room.InRoom(); })) << Message();
    EXPECT_EQ(room.CurrentRoom().name, "444444");
    // The pending code is used up by the join. Left in place, it would send the next visit to the
    // lobby into the same room.
    EXPECT_FALSE(GameManager::Instance().joincode);
    // Leaves Ann's room, so the second half begins outside any room and its last check can show
    // that none was joined.
    room.Reset();

    GameManager::Instance().joincode = "555555";
    EnterLobby(true);
    ASSERT_TRUE(Until([&] { return !Message().empty(); }, 8));
    EXPECT_NE(Message().find("No room has the code 555555."), std::string::npos) << Message();
    EXPECT_FALSE(room.InRoom());
}

// Accept right after sign-in: the room list can be in before the balance is.
TEST_F(Lobby, AnAcceptedInvitationWaitsForTheBalanceBeforeJoiningAStakedRoom) {
    OpenAnnsPrivateRoom("444444");
    // The reply comes a second and a half late, leaving time for the room list to arrive first.
    // The room has a stake of 10, so joining too early would be judged without a known balance.
    balanceDelayMs = 1500;
    GameManager::Instance().joincode = "444444";
    GameManager::Instance().PrivateRoomSelected = true;
    // EnterLobby is not used because it waits for the balance itself and would hide the order
    // being tested.
    engine.LoadScene(crossrace::scenes::kLobby);
    ASSERT_TRUE(Until([&] {
        // Stops on a join or on any message, so a wrong refusal ends the wait and its text is
        // shown by the next check.
        return engine.ActiveSceneName() == crossrace::scenes::kLobby && (room.InRoom() || !Message().empty());
    }, 8)) << room.LastDisconnectReason();
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(room.InRoom());
}

TEST_F(Lobby, ThePrivateRoomOffersEachOnlineFriendAnInvitationToIt) {
    // An ASSERT inside the helper returns only from the helper; this wrapper ends the test as
    // well, before chatScript is used.
    ASSERT_NO_FATAL_FAILURE(SignInToFakeChat());
    auto script = chatScript;
    // Bob is never given a status, so he counts as offline and gets no row.
    crossrace::ChatManager::Instance->AddFriends({"pannplayer1", "pbobplayer1"});
    crossrace::FriendList::SetName("pannplayer1", "Ann");
    script->last()->Status("pannplayer1", 2);

    EnterLobby(true);
    driver.Click("Seats2");
    driver.Click("CreateRoomButton");
    driver.Click("FriendStake1");  // 5
    ASSERT_TRUE(Until([&] { return driver.IsShown("PrivateRoom"); }));
    const std::string code = room.CurrentRoom().name;
    ASSERT_TRUE(driver.IsShown("InviteRow0"));
    EXPECT_EQ(driver.TextOf("InviteRow0/FriendName"), "Ann");
    EXPECT_FALSE(driver.IsShown("InviteRow1")) << "Bob is not online";
    driver.Click("InviteRow0/InviteButton");
    // Guards the calls to back() below, which are undefined on an empty list.
    ASSERT_FALSE(script->sent.empty());
    EXPECT_EQ(script->sent.back().first, "pannplayer1");
    // Two seats at 5: the prize the match will show, 2 x 5 x 0.8.
    EXPECT_EQ(script->sent.back().second.rfind("INVITE_TO_PLAY_PRIVATE;" + code + ";8;", 0), 0u)
        << script->sent.back().second;
    EXPECT_EQ(driver.TextOf("InviteRow0/InviteButton"), "Invited");
    crossrace::ChatManager::MakeClient = nullptr;
}

TEST_F(Lobby, AFriendWhoIsInTheRoomAlreadyIsNotOfferedAnInvitation) {
    // Ann must be the first player the harness makes, because her id is given out by order and the
    // friend entry below relies on it.
    TestClient& ann = relay.Player("Ann");
    const std::string annId = "p100000001";  // the harness's first player
    ASSERT_NO_FATAL_FAILURE(SignInToFakeChat());
    auto script = chatScript;
    crossrace::ChatManager::Instance->AddFriends({annId});
    script->last()->Status(annId, 2);

    EnterLobby(true);
    driver.Click("Seats2");
    driver.Click("CreateRoomButton");
    driver.Click("FriendStake1");
    ASSERT_TRUE(Until([&] { return driver.IsShown("PrivateRoom"); }));
    ASSERT_TRUE(driver.IsShown("InviteRow0"));
    // She joins straight through the relay, without an invitation, so the row has to go because of
    // who is in the room and not because of a click on it.
    ann.Send(wire::JoinRoom{room.CurrentRoom().name});
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    // The player list can be complete before the rows are redrawn, so one more frame is run.
    driver.Frame();
    EXPECT_FALSE(driver.IsShown("InviteRow0")) << "Ann sits in the room";
    crossrace::ChatManager::MakeClient = nullptr;
}

TEST_F(Lobby, ALostConnectionIsTriedAgainWithTheReasonAndCancelLeadsToTheMenu) {
    EnterLobby();
    relay.relay.reset();  // the relay goes away without a word
    // Noticed when ENet gives up on it: 10-20 s, so that a lossy link is not taken for a lost one.
    ASSERT_TRUE(Until([&] { return driver.IsShown("Loading"); }, 30, 0.1));
    EXPECT_NE(driver.TextOf("LoadingText").find("Trying again in"), std::string::npos) << driver.TextOf("LoadingText");
    auto* connection = engine.FindObjectOfType<crossrace::TempConnectionManager>(true);
    ASSERT_TRUE(Until([&] { return connection->Attempts() >= 2; }, 15, 0.1));
    driver.Click("Loading/Panel/CancelButton");
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), crossrace::scenes::kMenu);
}

TEST_F(Lobby, WithoutAnAccountTheLobbySaysToSignIn) {
    // Cleared after SetUp has reached the menu, since the start scene needs a signed-in player to
    // get there. EnterLobby would never succeed here, so the scene is loaded directly.
    engine::Preferences::SetString("token", "");
    GameManager::Instance().PrivateRoomSelected = false;
    engine.LoadScene(crossrace::scenes::kLobby);
    // Gives a connection attempt time to show up before the last check says there was none.
    Settle(0.3);
    EXPECT_TRUE(driver.IsShown("Loading"));
    EXPECT_EQ(driver.TextOf("LoadingText"), crossrace::TempConnectionManager::kSignInText);
    EXPECT_FALSE(room.IsConnected());
}

// The lobby and another player pick the same public match in the same frame:
// one room for both, as the relay decides join or create in one step.
TEST_F(Lobby, TwoWhoSearchAtTheSameMomentMeetInOneRoom) {
    EnterLobby();
    driver.Click("ModeClassic");
    driver.Click("Seats2");
    TestClient& bob = relay.Player("Bob");
    wire::RoomOptions options{2, PublicSearch(2), {}, true, true, true};
    for (auto& [key, value] : options.properties) options.lobbyKeys.push_back(key);
    bob.Send(wire::JoinOrCreateRoom{PublicSearch(2), options});
    driver.Click("Stake2");
    ASSERT_TRUE(Until([&] { return room.InRoom() && bob.Count<wire::JoinedRoom>() > 0; }));
    EXPECT_EQ(bob.Take<wire::JoinedRoom>()->room.name, room.CurrentRoom().name);
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    EXPECT_EQ(relay.relay->RoomCount(), 1u);
}

// An account that made too many rooms lately is not told to give up: the
// lobby asks again each second and takes the room another player makes.
TEST_F(Lobby, ASearchRefusedForTooManyRoomsIsAskedAgainUntilARoomComes) {
    TestClient& earlier = relay.Connect("token-me");  // Meg on another device, a minute ago
    for (int i = 0; i < int(wire::kRoomCreationsPerMinute); ++i) {
        earlier.Send(wire::JoinOrCreateRoom{{{"room_no", std::to_string(i)}},
                                            {2, {{"room_no", std::to_string(i)}}, {"room_no"}, true, true, true}});
        ASSERT_TRUE(relay.Expect<wire::JoinedRoom>(earlier));
        earlier.Send(wire::LeaveRoom{false});
        ASSERT_TRUE(relay.Expect<wire::LeftRoom>(earlier));
    }
    EnterLobby();
    driver.Click("ModeClassic");
    driver.Click("Seats2");
    driver.Click("Stake2");
    ASSERT_TRUE(Until([&] { return log.Count("Join Random Failed " + std::string(wire::JoinErrorText(
                                                                       wire::JoinError::TooManyRooms))) >= 2; }));
    EXPECT_FALSE(room.InRoom());
    EXPECT_TRUE(driver.IsShown("WaitingForPlayers"));
    EXPECT_EQ(Message(), "");
    TestClient& bob = JoinOrCreatePublic("Bob", 2);
    ASSERT_TRUE(Until([&] { return room.InRoom(); }));
    EXPECT_EQ(room.PlayerList().size(), 2u);
    EXPECT_TRUE(relay.Expect<wire::PlayerEntered>(bob));
}

// Private rooms are not in the list: the code goes to the relay, and the stake
// comes from the room once in; one the balance cannot cover is left again.
TEST_F(Lobby, JoiningByCodeTakesTheRoomsStakeAndLeavesOneTheBalanceCannotCover) {
    struct Case {
        long long balance;
        bool stays;
    };
    for (auto k : {Case{1000, true}, Case{5, false}}) {
        SCOPED_TRACE(k.balance);
        balance = k.balance;
        OpenAnnsPrivateRoom(k.stays ? "246810" : "135790");
        EnterLobby(true);
        EXPECT_TRUE(room.RoomList().empty());
        driver.Type("CodeField", k.stays ? "246810" : "135790");
        driver.Click("JoinButton");
        if (k.stays) {
            ASSERT_TRUE(Until([&] { return room.InRoom() && driver.IsShown("PrivateRoom"); }));
            EXPECT_EQ(Temp().betAmount, 10.0f);
            EXPECT_EQ(Message(), "");
        } else {
            ASSERT_TRUE(Until([&] { return !Message().empty(); }));
            EXPECT_NE(Message().find("does not cover this room's stake of 10"), std::string::npos) << Message();
            ASSERT_TRUE(Until([&] { return !room.InRoom(); }));
        }
        room.Reset();
    }
}

// A second search before the relay's answer to the first (a slow link) is
// refused as the first has a room: that room stands.
TEST_F(Lobby, AStakeClickedTwiceBeforeTheAnswerKeepsTheFirstSearchsRoom) {
    EnterLobby();
    driver.Click("ModeClassic");
    driver.Click("Seats2");
    // The tile is covered once the waiting room shows: straight to the handler.
    Controller()->OnClick_BetAmount(10);
    Controller()->OnClick_BetAmount(10);
    ASSERT_TRUE(Until([&] { return log.Count("Join Random Failed " + std::string(wire::JoinErrorText(
                                                                       wire::JoinError::AlreadyInRoom))) > 0; }));
    driver.Frame();
    EXPECT_TRUE(room.InRoom());
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(driver.IsShown("WaitingForPlayers"));
    JoinOrCreatePublic("Bob", 2);
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
}

// Over a link of 150-250 ms round trips whose datagrams overtake each other,
// the lobby and a player who search at the same moment still meet, and the
// full room loads the match.
TEST_F(Lobby, OverASlowLinkTwoWhoSearchAtOnceStillMeetAndTheMatchLoads) {
    relay_test::DelayProxy slow(relay.port, 0.1, 0.025);
    engine::Preferences::SetString(engine::room::RelayAddress::kPreferenceKey,
                                   "127.0.0.1:" + std::to_string(slow.port()));
    EnterLobby();
    driver.Click("ModeClassic");
    driver.Click("Seats2");
    TestClient& bob = relay.Player("Bob");
    wire::RoomOptions options{2, PublicSearch(2), {}, true, true, true};
    for (auto& [key, value] : options.properties) options.lobbyKeys.push_back(key);
    bob.Send(wire::JoinOrCreateRoom{PublicSearch(2), options});
    driver.Click("Stake2");
    ASSERT_TRUE(Until([&] { return room.InRoom() && bob.Count<wire::JoinedRoom>() > 0; }, 10));
    auto joined = bob.Take<wire::JoinedRoom>();
    EXPECT_EQ(joined->room.name, room.CurrentRoom().name);
    // Whoever made the room closes it once full, as a lobby does.
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }, 10));
    if (joined->room.actor == joined->room.master) bob.Send(wire::SetRoomFlags{false, false});
    ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }, 10, 0.1));
    EXPECT_EQ(Temp().playersInfo.size(), 2u);
    EXPECT_EQ(relay.relay->RoomCount(), 1u);
}

// A game started again while its online match runs: the menu signs in, says
// so, and the relay's put-back takes it to its board; with no match held for
// it, the menu forgets the match and stays.
TEST_F(Lobby, AGameStartedAgainDuringItsMatchGoesBackToItFromTheMenu) {
    auto& ann = relay.Player("Ann");
    relay.Create(ann, "424242",
                 {2, {{"SelectedMode", std::string("Classic")}, {"betAmount", 0}}, {"SelectedMode"}, true, true, true});
    auto& mine = relay.Connect("token-me");
    ASSERT_TRUE(relay.JoinByName(mine, "424242"));
    ann.Send(wire::SetRoomFlags{false, true});
    ASSERT_TRUE(relay.Expect<wire::MatchSeats>(mine));
    mine.Drop();  // the game dies with its link

    engine::Preferences::SetString(crossrace::OfflineGameplay::kRunningMatch, "424242");
    engine.LoadSceneNow(crossrace::scenes::kMenu);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(driver.IsShown("BackToYourMatch"));
    ASSERT_TRUE(Until([&] { return engine.ActiveSceneName() == crossrace::scenes::kOfflinePlay; }));
    ASSERT_TRUE(Until([&] {
        auto* game = crossrace::OfflineGameplay::instance;
        return game && game->GetCurrentPlayer() != nullptr;
    }, 10));
    EXPECT_TRUE(room.PutBack());
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, "pmeplayer1");
}

TEST_F(Lobby, AMatchTheRelayNoLongerHoldsIsForgottenOnTheMenu) {
    engine::Preferences::SetString(crossrace::OfflineGameplay::kRunningMatch, "424242");
    engine.LoadSceneNow(crossrace::scenes::kMenu);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(driver.IsShown("BackToYourMatch"));
    ASSERT_TRUE(Until([&] { return engine::Preferences::GetString(crossrace::OfflineGameplay::kRunningMatch).empty(); }));
    Settle(0.1);
    EXPECT_FALSE(driver.IsShown("BackToYourMatch"));
    EXPECT_EQ(engine.ActiveSceneName(), crossrace::scenes::kMenu);
    EXPECT_FALSE(room.IsConnected());
}
