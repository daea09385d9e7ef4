// Actions of other devices that reach this board before it has caught up with
// what came before them: each waits for its moment instead of being lost or
// played on the wrong state.
#include "common/MatchFixture.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct Arrival : MatchFixture {
    engine::room::RoomClient& room = engine::room::RoomClient::Instance();

    // Ann (A) and Bo (B) play on other devices, this device is M; A is the
    // master and has the first turn.
    void SetUp() override {
        MatchFixture::SetUp();
        JoinAsSecondPlayer(SelectedGameMode::Classic,
                           {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}, {2, false, "Me", "M"}},
                           {{"StartTime", 0.0}});
        Wait(0.1);
        room.Receive({22, Table{{"turn", std::string("A")}}, 1});
        RunUntil([&] { return Current() != nullptr; }, 1);
    }
    OfflinePlayerController* Shared(int i) { return game->orderedOfflinePlayerControllers.at(std::size_t(i)); }
    void Dice(int seat, int value) { room.Receive({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}, 1}); }
    void Choice(int seat, int pawn, int value) {
        room.Receive({23, Table{{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", value}}, 1});
    }
};
}  // namespace

TEST_F(Arrival, AChoiceInTheSameDeliveryAsItsRollWaitsForTheRoll) {
    OfflinePlayerController* ann = Shared(0);
    ASSERT_EQ(Current(), ann);
    Dice(0, 6);
    Choice(0, 2, 6);
    engine.Step(1.0 / 60.0);
    EXPECT_FALSE(Pawn(ann, 2)->isPawnMoving) << "the roll settles first";
    EXPECT_EQ(game->HeldBack(), 1u);
    RunUntil([&] { return Pawn(ann, 2)->isPawnMoving; }, 1);
    RunUntil([&] { return !Pawn(ann, 2)->isPawnMoving; }, 2);
    EXPECT_EQ(Pawn(ann, 2)->GetCurrentIndex(), 0);
    for (int i : {0, 1, 3}) EXPECT_TRUE(Pawn(ann, i)->IsAtBase()) << i;
    // The six earns another roll, and nothing is left waiting for a choice.
    Wait(0.1);
    EXPECT_EQ(Current(), ann);
    EXPECT_EQ(ann->_movesInTheList, -1);
    EXPECT_FALSE(log.HasError("Unable to Take index"));
}

TEST_F(Arrival, TheNextRollWaitsWhileThePawnStillWalksHere) {
    OfflinePlayerController* ann = Shared(0);
    PawnController* walker = Pawn(ann, 0);
    Place(walker, 10);
    Dice(0, 6);
    Choice(0, 0, 6);
    RunUntil([&] { return walker->isPawnMoving; }, 1);
    // Ann's device has finished the walk and rolled the extra roll.
    Dice(0, 3);
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(game->HeldBack(), 1u);
    RunUntil([&] { return walker->GetCurrentIndex() == 19 && !walker->isPawnMoving; }, 5);
    EXPECT_EQ(game->HeldBack(), 0u);
    EXPECT_FALSE(log.HasError("Moves Are Already Received, Unable to Add this Move   3   Again!!!!   Value already "
                              "in WE have is   6"));
}

TEST_F(Arrival, ARollOfTheNextSeatWaitsUntilTheTurnHasPassedHere) {
    Dice(0, 2);  // nothing of Ann's can move on a two: the turn goes to Bo
    Wait(1.0);
    ASSERT_EQ(Current(), Shared(0)) << "still handing the turn on";
    Dice(1, 4);  // Bo's device has already given Bo the turn and rolled
    RunUntil([&] { return Current() == Shared(1); }, 3);
    RunUntil([&] { return log.Has("Receiving Dice Click Callback and the Value   4"); }, 1);
    EXPECT_FALSE(log.HasError("A dice value for seat 1 was refused: seat 0 holds the turn"));
}

TEST_F(Arrival, APlayerWhoLeavesRightAfterARollLeavesOnceItIsApplied) {
    OfflinePlayerController* ann = Shared(0);
    PawnController* walker = Pawn(ann, 0);
    Place(walker, 10);
    Dice(0, 3);  // only one pawn can move: it walks by itself
    room.PlayerLeft(1);
    engine.Step(1.0 / 60.0);
    EXPECT_TRUE(ann->canPlayTheGame) << "the roll is still settling";
    RunUntil([&] { return !ann->canPlayTheGame; }, 3);
    EXPECT_EQ(log.Count("AnnCompleted The Movement   Now Switching the Turn!!!!!!!!!!!! "), 1);
    RunUntil([&] { return Current() == Shared(1); }, 3);
}
