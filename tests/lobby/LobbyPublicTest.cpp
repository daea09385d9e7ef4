// Public matchmaking: seating, computer players, the waiting room and searches that meet.
#include "LobbyFixture.h"

using namespace lobby_test;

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
    for (auto c : {Case{2, {true, false, true, false}}, Case{3, {true, true, true, false}},
                   Case{4, {true, true, true, true}}, Case{0, {false, false, false, false}},
                   Case{5, {false, false, false, false}}}) {
        SCOPED_TRACE(c.seats);
        Temp().numberOfPlayers = c.seats;
        waiting->Refresh();
        for (int f = 0; f < 4; ++f) EXPECT_EQ(waiting->playerAvatars[f]->activeSelf(), c.shown[f]) << f;
    }
    EXPECT_TRUE(log.Has("Oops Something happened in Number of Players5"));
}

// Esc goes back a step as the open screen's own back button does, and from
// the lobby's first page to the menu.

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
