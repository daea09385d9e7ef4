#include "common/MatchFixture.h"
#include "hud/ErrorPanelController.h"
#include "hud/WonUIController.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Keys : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);
        me = Current();
    }
    void Press(engine::Key key) {
        engine.input().KeyDown(key);
        engine.Step(1.0 / 60);
        engine.input().KeyUp(key);
    }
    OfflinePlayerController* me = nullptr;
};
}  // namespace

TEST_F(Keys, SpaceRollsAndANumberPicksThatMovablePawn) {
    Place(Pawn(me, 1), 4);
    Place(Pawn(me, 3), 9);
    std::vector<int> rolled;
    game->onDiceRotateCallback += [&](int v, OfflinePlayerController*) { rolled.push_back(v); };
    engine::Random::InitState(3);
    Press(engine::Key::Space);
    ASSERT_EQ(rolled.size(), 1u);
    Wait(0.35);
    Press(engine::Key::Space);  // the die is not the player's to roll now
    EXPECT_EQ(rolled.size(), 1u);
    // Both pawns on the board can use any value, so there are at least two.
    ASSERT_GE(me->_moveablePawn.size(), 2u);
    PawnController* second = me->_moveablePawn[1];
    Press(engine::Key::Num2);
    EXPECT_TRUE(second->isPawnMoving);
    EXPECT_FALSE(me->_moveablePawn[0]->isPawnMoving);
}

TEST_F(Keys, EnterRollsAndEscOpensAndClosesTheChoiceToLeave) {
    engine::Object* leave = engine.Find("LeaveChoice");
    ASSERT_NE(leave, nullptr);
    Press(engine::Key::Escape);
    EXPECT_TRUE(leave->activeSelf());
    std::vector<int> rolled;
    game->onDiceRotateCallback += [&](int v, OfflinePlayerController*) { rolled.push_back(v); };
    Press(engine::Key::Return);
    EXPECT_TRUE(rolled.empty()) << "keys wait while the choice is open";
    Press(engine::Key::Escape);
    EXPECT_FALSE(leave->activeSelf());
    Press(engine::Key::Return);
    EXPECT_EQ(rolled.size(), 1u);
}

TEST_F(Keys, EnterOrEscOnAnEndPanelDoesWhatItsButtonDoes) {
    struct Case {
        const char* name;
        SelectedGameMode mode;  // Classic: an offline room of its own, where the error panel only closes
        bool error;             // the error panel over the ranking
        engine::Key key;
        bool toMenu;
    };
    const Case cases[] = {
        {"ranking, Enter", SelectedGameMode::Offline, false, engine::Key::Return, true},
        {"ranking, Esc", SelectedGameMode::Offline, false, engine::Key::Escape, true},
        {"error panel, Enter", SelectedGameMode::Classic, true, engine::Key::Return, false},
        {"error panel, Esc", SelectedGameMode::Classic, true, engine::Key::Escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.LoadSceneNow(scenes::kStart);
        Start(c.mode, 2, /*bots=*/true);
        game->ShowWonUI();
        if (c.error) game->errorPanelController->ShowErrorPanel("Match Ended \n You missed your Chances");
        Press(c.key);
        Wait(0.05);
        EXPECT_EQ(engine.ActiveSceneName(), c.toMenu ? scenes::kMenu : scenes::kOfflinePlay);
        if (c.error) {
            EXPECT_FALSE(game->errorPanelController->gameObject()->activeSelf());
            EXPECT_TRUE(game->wonUI->gameObject()->activeSelf()) << "the panel below waits for its own key";
            EXPECT_FALSE(engine.Find("LeaveChoice")->activeSelf());
        }
    }
}

TEST_F(Keys, HOpensNoHelpUnderAnEndPanel) {
    // Put out against the computer, the match goes on behind the error panel;
    // a help opened then would lie under it and stay when the panel is closed.
    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Classic, 4, /*bots=*/true);
    game->errorPanelController->ShowErrorPanel("Match Ended \n You missed your Chances");
    Press(engine::Key::H);
    EXPECT_FALSE(engine.Find("Help")->activeSelf());
    Press(engine::Key::Escape);
    EXPECT_FALSE(game->errorPanelController->gameObject()->activeSelf());
    Press(engine::Key::H);
    EXPECT_TRUE(engine.Find("Help")->activeSelf()) << "with the panel gone the help opens again";
}
