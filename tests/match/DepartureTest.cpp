// Seats whose player leaves in the middle of a match, and choices from another
// device that do not fit the pawn they name.
#include "common/MatchFixture.h"
#include "hud/PanelNotice.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
// Starts a four-seat offline match in which seat 0, user id A, holds the first turn, so a test can
// choose whether the seat that leaves has the turn or is waiting for it.
struct Departure : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        StartWith(SelectedGameMode::Offline,
                  {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}, {2, false, "Cy", "C"}, {3, false, "Dee", "D"}}, "A");
    }
    OfflinePlayerController* Shared(int i) { return game->orderedOfflinePlayerControllers.at(std::size_t(i)); }
    // Turn changes are counted through the log, because comparing Current() before and after would
    // not show a turn passed twice. The text has to match the logged line exactly, spaces and
    // exclamation marks included.
    int HandOvers(OfflinePlayerController* seat) {
        return log.Count(seat->myPlayer + "Completed The Movement   Now Switching the Turn!!!!!!!!!!!! ");
    }
};
}  // namespace

TEST_F(Departure, ASeatThatLeavesWhileAnotherPlaysLeavesThatTurnAlone) {
    OfflinePlayerController* playing = Current();
    ASSERT_EQ(playing, Shared(0));
    game->OnPlayerLeftRoom(Shared(2)->GetUserId());
    // Three seconds is well short of a full turn, so a change of turn here could only come from
    // the departure.
    Wait(3);
    EXPECT_EQ(Current(), playing);
    EXPECT_TRUE(Panel(playing)->GetDice()->IsInteractable());
    EXPECT_FALSE(Shared(2)->canPlayTheGame);
}

TEST_F(Departure, TheOthersAreToldWhoLeft) {
    ASSERT_TRUE(game->toast);
    game->OnPlayerLeftRoom(Shared(2)->GetUserId());
    EXPECT_TRUE(game->toast->IsShown());
    EXPECT_EQ(game->toast->Message(), Shared(2)->myPlayer + " left");
}

TEST_F(Departure, APawnWalkingWhenItsPlayerLeavesStopsAndTheTurnPassesOnce) {
    OfflinePlayerController* leaving = Current();
    PawnController* walker = Pawn(leaving, 0);
    Place(walker, 3);
    Roll(5);  // the only pawn that can move walks by itself
    RunUntil([&] { return walker->isPawnMoving; }, 2);
    // Lets the walk get under way, so that the player leaves between two cells and not before the
    // first step.
    Wait(0.2);
    game->OnPlayerLeftRoom(leaving->GetUserId());
    Wait(3);
    EXPECT_EQ(walker->GetCurrentCell(), nullptr);
    // The walk runs from index 3 to 3 + 5 = 8, so these cells cover its start, every step and its
    // end. A pawn left in one of the lists would still count as standing there.
    for (int i = 0; i <= 8; ++i)
        for (PawnController* p : walker->path[std::size_t(i)]->_pawnInTheCell) EXPECT_NE(p, walker) << i;
    EXPECT_EQ(Panel(leaving)->PlayerScore, 0);
    // Both the broken-off walk and the departure could pass the turn; together they must do it
    // once.
    EXPECT_EQ(HandOvers(leaving), 1);
    EXPECT_NE(Current(), leaving);
}

TEST_F(Departure, AChoiceThatDoesNotFitThePawnLeavesTheTurnToRunOut) {
    struct Case {
        const char* what;
        int at;  // path index of pawn 0, -1 at its base
        int value;
    };
    for (const Case& c : {Case{"a three for a pawn in its base", -1, 3}, Case{"a four that runs past home", 54, 4}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a new match, so the turn that ran out in the first does not carry over.
        engine.LoadSceneNow(scenes::kStart);
        StartWith(SelectedGameMode::Offline,
                  {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}, {2, false, "Cy", "C"}, {3, false, "Dee", "D"}}, "A");
        OfflinePlayerController* playing = Current();
        if (c.at >= 0) Place(Pawn(playing, 0), c.at);
        log.Clear();
        game->OnEventCallback(23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 0}, {"MoveValue", c.value}}, 7);
        EXPECT_FALSE(Pawn(playing, 0)->isPawnMoving);
        EXPECT_TRUE(log.HasError("Unable to Take index"));
        // The seat's countdown goes on, so the turn still runs out.
        RunUntil([&] { return Current() != playing; }, 20);
        EXPECT_TRUE(log.Has("TIME 0"));
    }
}

TEST_F(Departure, WhoLeftIsRankedAfterEverySeatThatStayedEvenOnEqualPoints) {
    // Nobody has scored: by the shared order alone the first seat, gone, would rank first.
    game->OnPlayerLeftRoom(Shared(0)->GetUserId());
    game->OnPlayerLeftRoom(Shared(1)->GetUserId());
    game->OnPlayerLeftRoom(Shared(2)->GetUserId());
    ASSERT_TRUE(game->gameover);
    std::vector<OfflinePlayerController*> expected{Shared(3), Shared(0), Shared(1), Shared(2)};
    EXPECT_EQ(game->_playersWonList, expected);
}
