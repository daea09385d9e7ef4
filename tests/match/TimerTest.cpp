#include "common/MatchFixture.h"
#include "hud/ErrorPanelController.h"
#include "hud/WonUIController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct TurnTimer : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);
        me = Current();
        ASSERT_EQ(me->GetUserId(), GameManager::Instance().MyPlayFabId);
    }
    int TurnSwitchesSent() {
        int n = 0;
        for (auto& e : Sent())
            if (e.code == 25) {
                EXPECT_EQ(engine::room::GetInt(*e.content, "PlayerTurn"), game->SharedIndexOf(me));
                ++n;
            }
        return n;
    }
    engine::Color Marker(int i) {
        return Panel(me)->skip_box->GetChild(i)->GetComponent<engine::Image>()->color;
    }
    OfflinePlayerController* me = nullptr;
};
}  // namespace

TEST_F(TurnTimer, FifteenIdleSecondsCostATurn) {
    Sent();
    Wait(14.9);
    EXPECT_EQ(log.Count("TIME 0"), 0);
    EXPECT_NEAR(Panel(me)->timerFillImage->fillAmount(), 0.1f / 15, 0.01f);
    Wait(0.2);
    EXPECT_EQ(log.Count("TIME 0"), 1);
    EXPECT_EQ(TurnSwitchesSent(), 1);
    EXPECT_EQ(me->_maxTurns, 2);
    EXPECT_TRUE(log.Has("Remaining Turns for the Player is2"));
    EXPECT_TRUE(Panel(me)->skip_box->activeSelf());
    EXPECT_EQ(Marker(1), engine::Color::Red());
    EXPECT_NE(Marker(2), engine::Color::Red());
    RunUntil([&] { return Current() != me; }, 2);
    Wait(2);
    EXPECT_FALSE(Panel(me)->skip_box->activeSelf());
}

TEST_F(TurnTimer, OneLongFrameEmptiesTheRingAndCounts) {
    engine.Step(16);
    EXPECT_EQ(Panel(me)->timerFillImage->fillAmount(), 1);  // refilled after it ran out
    EXPECT_EQ(me->_maxTurns, 2);
}

TEST_F(TurnTimer, EachDecisionGetsItsOwnFifteenSeconds) {
    Place(Pawn(me, 0), 2);
    Place(Pawn(me, 1), 5);
    Wait(14);
    Roll(3);  // restarts the countdown: a new fifteen seconds to choose
    Wait(14);
    EXPECT_EQ(me->_maxTurns, 3);
    EXPECT_TRUE(Pawn(me, 0)->_selectionButton->IsInteractable());
    Wait(1.5);
    EXPECT_EQ(me->_maxTurns, 2);
    // The held value is gone and no pawn is left lit or clickable.
    EXPECT_EQ(me->_movesInTheList, -1);
    for (auto* pawn : me->pawns) {
        EXPECT_FALSE(pawn->_selectionButton->interactable);
        EXPECT_NE(pawn->rect().localScale, game->highlightInsideBoardScale);
    }
}

TEST_F(TurnTimer, ARollInTheLastSecondsRefillsTheRingAndTakesItsWarningAway) {
    Place(Pawn(me, 0), 2);
    Place(Pawn(me, 1), 5);
    auto* panel = Panel(me);
    auto* ring = panel->timerFillImage;
    Wait(12);
    ASSERT_EQ(ring->color, panel->timerWarningColour);
    Roll(3);
    Wait(0.1);
    EXPECT_TRUE(ring->gameObject()->activeSelf());
    EXPECT_GT(ring->fillAmount(), 0.9f);  // a fresh fifteen seconds, less the roll
    EXPECT_EQ(ring->color, panel->timerColour);
}

TEST_F(TurnTimer, TheThirdMissPutsTheSeatOut) {
    Place(Pawn(me, 0), 4);
    // Nobody plays: the two friends miss turn about; this seat misses first.
    RunUntil([&] { return me->_maxTurns == 1; }, 60);
    EXPECT_TRUE(me->canPlayTheGame);
    RunUntil([&] { return me->_maxTurns == 0; }, 40);
    EXPECT_FALSE(me->canPlayTheGame);
    EXPECT_TRUE(me->stopTheGamePlay);
    EXPECT_TRUE(log.Has("You can't play Anymore!!!!!"));
    EXPECT_TRUE(game->errorPanelController->gameObject()->activeSelf());
    EXPECT_EQ(game->errorPanelController->reasonText->text, "Match Ended \n You missed your Chances");
    EXPECT_FALSE(Panel(me)->gameObject()->activeSelf());
    EXPECT_FALSE(Pawn(me, 0)->gameObject()->activeSelf());
    EXPECT_EQ(Pawn(me, 0)->GetCurrentCell(), nullptr);
    // With one seat left the match ends, and this player is not ranked.
    RunUntil([&] { return game->gameover; }, 3);
    EXPECT_EQ(game->wonUI->rankText->text, "Your Rank : 0");
    EXPECT_EQ(game->winamount, "0");
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);
}

// Three friends on this device and nobody plays: when the first is put out
// the other two play on, so no "Match Ended" panel, whose button leads to the
// menu, comes over their board.
using FriendsTimer = MatchFixture;

TEST_F(FriendsTimer, AFriendPutOutLeavesTheOthersPlayingWithoutTheEndPanel) {
    Start(SelectedGameMode::Offline, 3);
    auto* first = Seat(0);
    ASSERT_EQ(first->GetUserId(), GameManager::Instance().MyPlayFabId);
    RunUntil([&] { return first->stopTheGamePlay; }, 200);
    EXPECT_FALSE(game->errorPanelController->gameObject()->activeSelf());
    EXPECT_FALSE(game->gameover);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);
    Wait(2);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    EXPECT_NE(Current(), first);
}

// Online, watching a remote player: this device's countdown for that seat
// does not decide; the relay's turn switch does, once.
namespace {
struct OnlineTimer : MatchFixture {
    void Join(const engine::room::Table& properties) {
        JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}}, properties);
    }
};
}  // namespace

TEST_F(OnlineTimer, ARemoteSeatsTimeoutCountsOnceWhenItsDeviceSaysSo) {
    auto& room = engine::room::RoomClient::Instance();
    Join({{"StartTime", 0.0}});
    Wait(3.1);
    EXPECT_EQ(Current(), nullptr) << "the first turn comes from the relay";
    room.Receive({22, engine::room::Table{{"turn", std::string("R")}}, 1});
    Wait(0.1);
    auto* remote = Current();
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(remote->GetUserId(), "R");
    EXPECT_FALSE(Panel(remote)->GetDice()->interactable);
    Sent();
    Wait(15.5);
    EXPECT_EQ(log.Count("TIME 0"), 1);
    EXPECT_EQ(remote->_maxTurns, 3) << "this device does not count it by itself";
    for (auto& e : Sent()) EXPECT_NE(e.code, 25);
    room.Receive({25, engine::room::Table{{"PlayerTurn", game->SharedIndexOf(remote)}}, 1});
    Wait(0.1);
    EXPECT_EQ(remote->_maxTurns, 2);
    // The same timeout reported again, while the turn is passing, counts nothing.
    room.Receive({25, engine::room::Table{{"PlayerTurn", game->SharedIndexOf(remote)}}, 1});
    Wait(1.2);
    EXPECT_EQ(remote->_maxTurns, 2);
    EXPECT_EQ(Current()->GetUserId(), "M");
    EXPECT_EQ(log.CountPrefix("Some Wrong Index is Coming while Switching the Turn and the Index is "), 1);
}

TEST_F(OnlineTimer, TurnCompletionWaitsForTheSharedClock) {
    auto& room = engine::room::RoomClient::Instance();
    Join({});  // no "StartTime" yet
    Wait(3.1);
    room.Receive({22, engine::room::Table{{"turn", std::string("R")}}, 1});
    Wait(0.1);
    EXPECT_FALSE(game->_startTimer);
    Current()->ClearAllAndSwitchTurn();
    Wait(1.2);
    EXPECT_EQ(Current()->GetUserId(), "R") << "turn completion is ignored until the clock runs";
    room.SetRoomProperties({{"StartTime", 2.0}});  // as the relay's change arrives
    Wait(0.1);
    EXPECT_TRUE(game->_startTimer);
    EXPECT_EQ(game->_startTime, 2.0);
}

// The turn timer chosen for a match on this device; online it stays 15 s.
namespace {
struct ChosenTimer : MatchFixture {
    // Seconds until this device's first turn runs out, or -1 within `limit`.
    double FirstTimeout(double limit) {
        double start = engine.time();
        while (engine.time() - start < limit) {
            Wait(0.1);
            if (log.Count("TIME 0") > 0) return engine.time() - start;
        }
        return -1;
    }
};
}  // namespace

TEST_F(ChosenTimer, AMatchOnThisDeviceTakesTheChosenLengthOnlineStaysFifteen) {
    struct Case {
        int chosen;
        bool online;
        double runsOutAfter;  // -1: never
    };
    for (const Case& c : {Case{30, false, 30}, Case{0, false, -1}, Case{30, true, 15}}) {
        SCOPED_TRACE(std::to_string(c.chosen) + (c.online ? " online" : " here"));
        engine.LoadSceneNow(scenes::kStart);
        log.Clear();
        TempGameManager::instance->turnTimerSeconds = c.chosen;
        if (c.online) {
            JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                               {{"StartTime", 0.0}});
            Wait(3.1);
            engine::room::RoomClient::Instance().Receive({22, engine::room::Table{{"turn", std::string("M")}}, 1});
            Wait(0.05);
        } else {
            Start(SelectedGameMode::Offline, 2);
        }
        auto* me = Current();
        ASSERT_NE(me, nullptr);
        double after = FirstTimeout(100);
        if (c.runsOutAfter < 0) {
            EXPECT_EQ(after, -1);
            EXPECT_FALSE(Panel(me)->timerFillImage->gameObject()->activeSelf()) << "no ring without a timer";
            EXPECT_EQ(me->_maxTurns, 3);
        } else {
            EXPECT_NEAR(after, c.runsOutAfter, 0.15);
        }
    }
}

TEST_F(ChosenTimer, ALongerTimerTurnsRedOnlyInItsLastSeconds) {
    TempGameManager::instance->turnTimerSeconds = 30;
    Start(SelectedGameMode::Offline, 2);
    auto* panel = Panel(Current());
    Wait(20);  // ten seconds left
    EXPECT_NE(panel->timerFillImage->color, panel->timerWarningColour);
    Wait(6);
    EXPECT_EQ(panel->timerFillImage->color, panel->timerWarningColour);
}
