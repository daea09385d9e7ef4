// The help over a match on this device: it holds the match while it is read.
#include "common/MatchFixture.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct MatchHelp : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);  // two friends on this device
        me = Current();
        help = engine.Find("Help");
        ASSERT_NE(help, nullptr);
    }
    void Press(engine::Key key) {
        engine.input().KeyDown(key);
        engine.Step(1.0 / 60);
        engine.input().KeyUp(key);
    }
    OfflinePlayerController* me = nullptr;
    engine::Object* help = nullptr;
};
}  // namespace

TEST_F(MatchHelp, HOpensItTheTurnWaitsWhileItIsReadAndEscClosesIt) {
    Wait(5);
    Press(engine::Key::H);
    ASSERT_TRUE(help->activeSelf());
    Wait(30);  // twice a turn's time
    EXPECT_EQ(me->_maxTurns, 3) << "no turn runs out behind the help";
    EXPECT_EQ(Current(), me);
    Press(engine::Key::Escape);
    EXPECT_FALSE(help->activeSelf());
    EXPECT_FALSE(engine.Find("LeaveChoice")->activeSelf()) << "Esc closed the help only";
    // The turn goes on where it stood: about ten seconds were left.
    Wait(8);
    EXPECT_EQ(me->_maxTurns, 3);
    RunUntil([&] { return me->_maxTurns == 2; }, 4);
}

TEST_F(MatchHelp, TheTopBarOpensItAndItsButtonClosesIt) {
    engine.input().ClickAt(engine.Find("TopBar/Help")->GetCanvasRect().Center());
    Wait(0.05);
    ASSERT_TRUE(help->activeSelf());
    engine.input().ClickAt(engine.Find("Help/Card/CloseHelp")->GetCanvasRect().Center());
    Wait(0.05);
    EXPECT_FALSE(help->activeSelf());
}
