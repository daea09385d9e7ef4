// What two devices of one online match must agree on although each reaches
// every point at its own moment and knows only its own player.
#include <optional>

#include "common/MatchFixture.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct Lockstep : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }

    // This device ("M") joins the master "R" in a two-seat match; the first turn is R's.
    void JoinWithTheTurnAtR(SelectedGameMode mode, const std::string& myName, const std::string& theirName) {
        JoinAsSecondPlayer(mode, {{0, false, myName, "M"}, {1, false, theirName, "R"}}, {{"StartTime", 0.0}});
        GameManager::Instance().MyName = Room().NickName = myName;
        Wait(3.1);
        Room().Receive({22, Table{{"turn", std::string("R")}}, 1});
        Wait(0.1);
        ASSERT_NE(Current(), nullptr);
        ASSERT_EQ(Current()->GetUserId(), "R");
    }
    OfflinePlayerController* SeatOf(const std::string& userId) {
        for (auto* seat : game->OfflinePlayerControllers)
            if (seat->GetUserId() == userId) return seat;
        return nullptr;
    }
};
}  // namespace

// Terminate ends at the first turn change after its clock ran out. A device
// behind the others applies the same roll later; whether that roll's turn
// change ends the match must not depend on when it is applied.
TEST_F(Lockstep, TerminateEndsByTheTimeTheRollWasSentNotWhenItIsApplied) {
    struct Case {
        std::optional<double> sentAfterDeadline;  // none: a sender without the stamp
        double appliedAfterDeadline;
        bool ends;
    };
    const Case cases[] = {
        {-0.5, -3.5, false}, {-0.5, 1.0, false},  // sent in time: nobody ends it, however late it arrives
        {0.5, -3.5, true},   {0.5, 1.0, true},    // sent late: everybody ends it, even ahead of the clock
        {std::nullopt, 1.0, true},                // no stamp: this device's own clock decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sent " << c.sentAfterDeadline.value_or(-99) << " applied "
                                          << c.appliedAfterDeadline);
        engine.LoadSceneNow(scenes::kStart);
        JoinWithTheTurnAtR(SelectedGameMode::Terminate, "Me", "Rae");
        // Panels over the board hold nothing online, the clock included.
        game->pause.Take();
        double deadline = Room().Time() + 4;
        Room().SetRoomProperties({{"StartTime", deadline - game->timer}});
        Wait(4 + c.appliedAfterDeadline);
        EXPECT_NEAR(game->_timerIncrementValue, Room().Time() - game->_startTime, 0.05);
        Table roll{{"DiceValue", 3}, {"PlayerIndex", game->SharedIndexOf(Current())}};
        if (c.sentAfterDeadline) roll[OfflineGameplay::kSentAt] = deadline + *c.sentAfterDeadline;
        Room().Receive({24, roll, 1});
        Wait(2.5);  // no pawn can move a 3: the turn changes
        EXPECT_EQ(game->gameover, c.ends);
        if (!c.ends) {
            EXPECT_EQ(Current()->GetUserId(), "M");
        }
        EXPECT_EQ(log.Has("An action came without the time it was sent; the match clock reads this device's"),
                  !c.sentAfterDeadline);
        game->pause.Release();
    }
}

// The time read there is stamped by the device that sent the roll or the
// time-out, with the network time it sent it at.
TEST_F(Lockstep, RollsAndTimeOutsCarryTheSendersNetworkTime) {
    JoinWithTheTurnAtR(SelectedGameMode::Terminate, "Me", "Rae");
    Room().Receive({24, Table{{"DiceValue", 3}, {"PlayerIndex", game->SharedIndexOf(Current())},
                              {OfflineGameplay::kSentAt, 1.0}}, 1});
    Wait(2.5);
    ASSERT_EQ(Current()->GetUserId(), "M");
    Sent();
    double turnCameBy = Room().Time();  // the 15 s of this turn began less than a second ago
    Wait(17);
    ASSERT_EQ(Current()->GetUserId(), "R");
    Room().Receive({24, Table{{"DiceValue", 3}, {"PlayerIndex", game->SharedIndexOf(Current())},
                              {OfflineGameplay::kSentAt, 2.0}}, 1});
    Wait(2.5);
    ASSERT_EQ(Current()->GetUserId(), "M");
    double rolledAt = Room().Time();
    Roll(4);
    std::optional<double> roll, timeout;
    for (auto& e : Sent()) {
        if (e.code == 24) roll = engine::room::GetFloat(*e.content, OfflineGameplay::kSentAt);
        if (e.code == 25) timeout = engine::room::GetFloat(*e.content, OfflineGameplay::kSentAt);
    }
    ASSERT_TRUE(roll && timeout);
    EXPECT_NEAR(*roll, rolledAt, 0.02);
    EXPECT_GT(*timeout, turnCameBy + 14);
    EXPECT_LE(*timeout, turnCameBy + 15);
}

// Two players may share a display name; only the seat's user id says which
// device plays it.
TEST_F(Lockstep, OnlyTheOwnersDeviceSendsTheChoiceOfAnotherWithTheSameName) {
    JoinWithTheTurnAtR(SelectedGameMode::Classic, "Sam", "Sam");
    auto* theirs = SeatOf("R");
    auto* mine = SeatOf("M");
    Sent();
    Room().Receive({24, Table{{"DiceValue", 6}, {"PlayerIndex", game->SharedIndexOf(theirs)},
                              {OfflineGameplay::kSentAt, 1.0}}, 1});
    Wait(0.35);
    ASSERT_EQ(theirs->_moveablePawn.size(), 4u);
    EXPECT_FALSE(Pawn(theirs, 0)->_selectionButton->IsInteractable());
    Pawn(theirs, 0)->StartCoroutine(Pawn(theirs, 0)->MovePawnBasedOnSelectedNumber(6));
    Wait(0.1);
    for (auto& e : Sent()) EXPECT_NE(e.code, 23) << "a choice for the other Sam's pawn was sent";
    EXPECT_FALSE(Pawn(theirs, 0)->isPawnMoving);

    // Their device's choice moves it; a 3 then walks it on and the turn comes here.
    Room().Receive({23, Table{{"PlayerIndex", game->SharedIndexOf(theirs)}, {"ClickedPawn", 0}, {"MoveValue", 6}}, 1});
    Wait(2);
    Room().Receive({24, Table{{"DiceValue", 3}, {"PlayerIndex", game->SharedIndexOf(theirs)},
                              {OfflineGameplay::kSentAt, 2.0}}, 1});
    Wait(4);
    ASSERT_EQ(Current(), mine);
    EXPECT_TRUE(Panel(mine)->GetDice()->interactable);
    Roll(6);
    Pick(Pawn(mine, 1));
    bool sent = false;
    for (auto& e : Sent())
        if (e.code == 23) {
            sent = true;
            EXPECT_EQ(engine::room::GetInt(*e.content, "PlayerIndex"), game->SharedIndexOf(mine));
            EXPECT_EQ(engine::room::GetInt(*e.content, "ClickedPawn"), 1);
        }
    EXPECT_TRUE(sent);
}

// Equal scores rank in the seat order every device shares, not with each
// device's own player first.
TEST_F(Lockstep, ATieRanksAlikeOnEveryDevice) {
    const std::vector<NumberOfPlayersAndIsBot> seats{{0, false, "Ann", "a1"}, {1, false, "Bob", "b2"},
                                                     {2, false, "Cyd", "c3"}};
    const std::map<std::string, int> scores{{"a1", 50}, {"b2", 120}, {"c3", 50}};
    struct Case {
        const char* me;
        int position;
    };
    for (const Case c : {Case{"a1", 1}, Case{"b2", 0}, Case{"c3", 2}}) {
        SCOPED_TRACE(c.me);
        engine.LoadSceneNow(scenes::kStart);
        StartWith(SelectedGameMode::Classic, seats, c.me);
        for (auto* seat : game->OfflinePlayerControllers) Panel(seat)->PlayerScore = scores.at(seat->GetUserId());
        game->ShowWonUI();
        std::vector<std::string> ranking;
        for (auto* seat : game->_playersWonList) ranking.push_back(seat->GetUserId());
        EXPECT_EQ(ranking, (std::vector<std::string>{"b2", "a1", "c3"}));
        EXPECT_TRUE(log.Has("My Index is " + std::to_string(c.position)));
    }
}
