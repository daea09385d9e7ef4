#include "common/MatchFixture.h"
#include "common/SceneDriver.h"
#include "platform/ui/Image.h"

using namespace crossrace;
using testing_support::MatchFixture;

// Panels over the board of a match on this device hold it: nothing runs out
// or moves behind them, and everything goes on where it stood.
namespace {
struct Pause : MatchFixture {
    testing_support::SceneDriver driver{engine};
    void Open(const char* panel) { engine.Find(panel)->SetActive(true); }
    void Close(const char* panel) { engine.Find(panel)->SetActive(false); }
    int Rolls() const { return rolls; }
    // Counts the rolls of all seats, since the controller argument is ignored, so compare with an
    // earlier Rolls() value. It needs a running match in game.
    void CountRolls() {
        game->onDiceRotateCallback += [this](int, OfflinePlayerController*) { ++rolls; };
    }
    int rolls = 0;
};
}  // namespace

TEST_F(Pause, TheTurnTimerAndTheClockStopBehindEachPanelAndGoOnWhereTheyWere) {
    for (const char* panel : {"LeaveChoice", "PausePanel"}) {
        SCOPED_TRACE(panel);
        engine.LoadSceneNow(scenes::kStart);
        Start(SelectedGameMode::Offline, 2);  // two friends
        auto* me = Current();
        log.Clear();
        Wait(10);
        Open(panel);
        // Ten of the fifteen seconds are used up here, so five remain and the ring must stay at
        // 5/15 while the panel is open.
        double clock = game->_timerIncrementValue;
        Wait(60);
        EXPECT_EQ(log.Count("TIME 0"), 0);
        EXPECT_EQ(me->_maxTurns, 3);
        EXPECT_EQ(Current(), me);
        EXPECT_NEAR(Panel(me)->timerFillImage->fillAmount(), 5.0f / 15, 0.01f);
        EXPECT_NEAR(game->_timerIncrementValue, clock, 0.05);
        Close(panel);
        Wait(4.8);
        EXPECT_EQ(log.Count("TIME 0"), 0) << "the five seconds left are still there";
        Wait(0.4);
        EXPECT_EQ(log.Count("TIME 0"), 1);
        EXPECT_NEAR(game->_timerIncrementValue, clock + 5.2, 0.1);
    }
}

TEST_F(Pause, TheComputersWaitAWalkAndTheHandOverHoldAndGoOn) {
    Start(SelectedGameMode::Offline, 2, /*bots=*/true);
    CountRolls();
    auto* me = Current();
    auto* pawn = Pawn(me, 0);
    Place(pawn, 4);
    Roll(5);  // the only pawn that can move walks at once
    ASSERT_TRUE(pawn->isPawnMoving);
    Wait(0.4);
    Open("PausePanel");
    auto where = pawn->rect().anchoredPosition;
    Wait(20);
    EXPECT_TRUE(pawn->isPawnMoving);
    EXPECT_EQ(pawn->rect().anchoredPosition, where);
    Close("PausePanel");
    RunUntil([&] { return !pawn->isPawnMoving; }, 1);
    EXPECT_EQ(pawn->GetCurrentIndex(), 9);

    // The turn passes a second after the move; held, it waits.
    Open("PausePanel");
    Wait(10);
    EXPECT_EQ(Current(), me);
    Close("PausePanel");
    RunUntil([&] { return Current() != me; }, 1.1);

    // The computer rolls after a pause of its own, which holds as well.
    int before = Rolls();
    Wait(0.2);
    Open("LeaveChoice");
    Wait(30);
    EXPECT_EQ(Rolls(), before);
    Close("LeaveChoice");
    RunUntil([&] { return Rolls() > before; }, 1.9);
}

TEST_F(Pause, ThePauseButtonOpensThePanelResumeAndEscCloseItLeaveAsksFirst) {
    Start(SelectedGameMode::Offline, 2);
    ASSERT_TRUE(driver.IsShown("TopBar/Pause"));
    driver.Click("TopBar/Pause");
    EXPECT_TRUE(driver.IsShown("PausePanel"));
    EXPECT_TRUE(game->pause.IsHeld());
    driver.Press(engine::Key::Space);
    EXPECT_EQ(Current()->_movesInTheList, -1) << "the die waits too";
    driver.Click("PausePanel/Card/Resume");
    EXPECT_FALSE(driver.IsShown("PausePanel"));
    EXPECT_FALSE(game->pause.IsHeld());

    driver.Click("TopBar/Pause");
    driver.Press(engine::Key::Escape);
    EXPECT_FALSE(driver.IsShown("PausePanel"));
    EXPECT_FALSE(driver.IsShown("LeaveChoice"));

    driver.Click("TopBar/Pause");
    driver.Click("PausePanel/Card/Leave");
    EXPECT_FALSE(driver.IsShown("PausePanel"));
    EXPECT_TRUE(driver.IsShown("LeaveChoice"));
    EXPECT_TRUE(game->pause.IsHeld()) << "still held while it asks";
    // One holder, not two: the pause panel gave up its hold when the question took over. A hold
    // left behind could keep the match stopped after the question is closed.
    EXPECT_EQ(game->pause.Holders(), 1);
}

TEST_F(Pause, OnlineNothingIsHeldAndThereIsNoPauseButton) {
    JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                       {{"StartTime", 0.0}});
    Wait(3.1);
    auto& room = engine::room::RoomClient::Instance();
    room.Receive({22, engine::room::Table{{"turn", std::string("M")}}, 1});
    Wait(0.1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_FALSE(driver.IsShown("TopBar/Pause"));
    Open("LeaveChoice");
    EXPECT_FALSE(game->pause.IsHeld());
    Wait(15.5);
    EXPECT_EQ(log.Count("TIME 0"), 1) << "the other devices play on";
    room.Receive({25, engine::room::Table{{"PlayerTurn", game->SharedIndexOf(Current())}}, 0});
    Wait(0.1);
    EXPECT_EQ(Current()->_maxTurns, 2);
}
