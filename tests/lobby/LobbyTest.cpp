// The lobby's stakes, balance, mode, account and pages, and its way back to a running match.
#include "LobbyFixture.h"

using namespace lobby_test;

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
    ASSERT_TRUE(Until([&] { return driver.TextOf("OnlinePlayers") == "2"; }, 5));
    // Back in the lobby later: the connection is kept, no second one is made.
    engine.LoadScene(crossrace::scenes::kMenu);
    driver.Frame();
    EnterLobby();
    EXPECT_TRUE(room.IsConnected());
}

TEST_F(Lobby, EscGoesBackAStepAndFromTheFirstPageToTheMenu) {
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
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), crossrace::scenes::kMenu);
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
    engine::Preferences::SetString("token", "");
    GameManager::Instance().PrivateRoomSelected = false;
    engine.LoadScene(crossrace::scenes::kLobby);
    Settle(0.3);
    EXPECT_TRUE(driver.IsShown("Loading"));
    EXPECT_EQ(driver.TextOf("LoadingText"), crossrace::TempConnectionManager::kSignInText);
    EXPECT_FALSE(room.IsConnected());
}

// The lobby and another player pick the same public match in the same frame:
// one room for both, as the relay decides join or create in one step.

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
