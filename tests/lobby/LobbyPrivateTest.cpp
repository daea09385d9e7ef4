// Private rooms: codes, joining by code or invitation, stakes and friends offered.
#include "LobbyFixture.h"

using namespace lobby_test;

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
        std::vector<std::string> codes;
        for (int k = 0; k < taken; ++k) codes.push_back(RoomSetupManager::DrawRoomCode());
        std::string next = RoomSetupManager::DrawRoomCode();
        for (auto& code : codes) {
            TestClient& owner = relay.Player("Owner");
            wire::RoomOptions options;
            options.maxPlayers = 2;
            relay.Create(owner, code, options);
        }
        engine::Random::InitState(77 + static_cast<std::uint64_t>(taken));
        driver.Click("CreateRoomButton");
        driver.Click("FriendStake0");
        if (taken < RoomSetupManager::kMaxCodeAttempts) {
            ASSERT_TRUE(Until([&] { return room.InRoom(); }));
            EXPECT_EQ(room.CurrentRoom().name, next);
        } else {
            ASSERT_TRUE(Until([&] { return !Message().empty(); }));
            EXPECT_NE(Message().find("The room could not be made"), std::string::npos);
            EXPECT_TRUE(driver.IsShown("RetryButton"));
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
    EXPECT_FALSE(GameManager::Instance().joincode);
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
    balanceDelayMs = 1500;
    GameManager::Instance().joincode = "444444";
    GameManager::Instance().PrivateRoomSelected = true;
    engine.LoadScene(crossrace::scenes::kLobby);
    ASSERT_TRUE(Until([&] {
        return engine.ActiveSceneName() == crossrace::scenes::kLobby && (room.InRoom() || !Message().empty());
    }, 8)) << room.LastDisconnectReason();
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(room.InRoom());
}

TEST_F(Lobby, ThePrivateRoomOffersEachOnlineFriendAnInvitationToIt) {
    ASSERT_NO_FATAL_FAILURE(SignInToFakeChat());
    auto script = chatScript;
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
    ASSERT_FALSE(script->sent.empty());
    EXPECT_EQ(script->sent.back().first, "pannplayer1");
    // Two seats at 5: the prize the match will show, 2 x 5 x 0.8.
    EXPECT_EQ(script->sent.back().second.rfind("INVITE_TO_PLAY_PRIVATE;" + code + ";8;", 0), 0u)
        << script->sent.back().second;
    EXPECT_EQ(driver.TextOf("InviteRow0/InviteButton"), "Invited");
    crossrace::ChatManager::MakeClient = nullptr;
}

TEST_F(Lobby, AFriendWhoIsInTheRoomAlreadyIsNotOfferedAnInvitation) {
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
    ann.Send(wire::JoinRoom{room.CurrentRoom().name});
    ASSERT_TRUE(Until([&] { return room.PlayerList().size() == 2; }));
    driver.Frame();
    EXPECT_FALSE(driver.IsShown("InviteRow0")) << "Ann sits in the room";
    crossrace::ChatManager::MakeClient = nullptr;
}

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
