/*
 * Checks how a roll turns into a pawn's move, from the test of a single value to a seat finishing.
 * The first fixture starts a two-seat match without computer players and keeps the seat on turn in
 * `me`; its tests place pawns, roll or fill a pawn's list of values by hand, and read cells,
 * scores and sent events. The second fixture plays two seats home in a four-seat match, since
 * there the first finish must pass the turn on and the second must end the match.
 */
#include "common/MatchFixture.h"
#include "hud/WonUIController.h"
#include "turn/AvailableDiceOptionProperty.h"
#include "turn/MovesPopUpManager.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Moves : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);
        me = Current();
    }
    static bool SentCode(const std::vector<engine::room::EventData>& sent, int code) {
        for (auto& e : sent)
            if (e.code == code) return true;
        return false;
    }
    OfflinePlayerController* me = nullptr;
};
}  // namespace

TEST_F(Moves, APawnMayLandOnItsHomeCellButNeverBeyond) {
    PawnController* pawn = Pawn(me, 0);
    for (int v = 1; v <= 5; ++v) EXPECT_FALSE(pawn->PawnCanMove(v)) << "from the base only a six";
    EXPECT_TRUE(pawn->PawnCanMove(6));
    // From k cells before home the value k lands on cell 56 and k + 1 would pass it: for k = 3 the
    // pawn stands on 53, so 3 is allowed and 4, to cell 57, is not.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        Place(pawn, 56 - k);
        // PawnCanMove adds each value it accepts to this list, so the values of earlier calls have
        // to go first.
        pawn->_availableMoveForThisPawn.clear();
        EXPECT_TRUE(pawn->PawnCanMove(k));
        // For k = 6 there is no larger face to try.
        if (k < 6) {
            EXPECT_FALSE(pawn->PawnCanMove(k + 1));
        }
        // The refused value must leave no trace in the list, or it could be offered as a move.
        EXPECT_EQ(pawn->_availableMoveForThisPawn, std::vector<int>{k});
    }
}

TEST_F(Moves, TheOnlyMovablePawnMovesAtOnceAndAnExactRollTakesItHome) {
    PawnController* pawn = Pawn(me, 0);
    Place(pawn, 53);
    int steps = 0;
    pawn->inBetweenMovementCallBack += [&] { ++steps; };
    // Discards the events sent so far, so that the next call returns those of this move alone.
    Sent();
    Roll(3);  // the others are in the base: only this one can move, so it does
    EXPECT_TRUE(pawn->isPawnMoving);
    RunUntil([&] { return !pawn->isPawnMoving; }, 3);
    EXPECT_FALSE(SentCode(Sent(), 23)) << "every device makes this move by itself";
    EXPECT_EQ(steps, 3);
    // One point for each of the 3 steps, plus 56 for reaching home.
    EXPECT_EQ(Panel(me)->PlayerScore, 3 + 56);
    EXPECT_EQ(log.Count("Reached Home......"), 1);
    EXPECT_TRUE(game->homebox->activeSelf());
    // Home earns a roll like a kill, though the value was not a six.
    EXPECT_EQ(Current(), me);
    // The earned roll may still be waiting in the flag or may already have enabled the die,
    // depending on the moment the run above stops.
    EXPECT_TRUE(me->_hasExtraKillMove || Panel(me)->GetDice()->IsInteractable());
    // The call still answers true for a pawn at home, so a caller cannot use the result to tell a
    // first arrival from a repeated check.
    EXPECT_TRUE(pawn->CheckPawnReachedHome());
    EXPECT_EQ(Panel(me)->PlayerScore, 3 + 56) << "the bonus comes once";
    Wait(1.6);
    EXPECT_FALSE(game->homebox->activeSelf());
}

TEST_F(Moves, WithTwoChoicesTheOwnerClicksOneAndTheOtherDimsAtOnce) {
    PawnController* first = Pawn(me, 0);
    PawnController* second = Pawn(me, 1);
    Place(first, 3);
    Place(second, 9);
    // Both pawns can move 2, to cells 5 and 11, so nothing moves until the owner chooses.
    Roll(2);
    EXPECT_TRUE(first->_selectionButton->IsInteractable());
    EXPECT_TRUE(second->_selectionButton->IsInteractable());
    EXPECT_EQ(first->rect().localScale, game->highlightInsideBoardScale);
    Sent();
    // Clicks by position on the screen, which takes the choice through the input handling instead
    // of calling the button directly.
    engine.input().ClickAt(second->gameObject()->GetCanvasRect().Center());
    engine.Step(1.0 / 60);
    EXPECT_FALSE(first->_selectionButton->interactable);
    EXPECT_TRUE(second->isPawnMoving) << "the choice goes out at the end of the frame and moves at once here";
    auto sent = Sent();
    ASSERT_TRUE(SentCode(sent, 23));
    for (auto& e : sent)
        if (e.code == 23) {
            // Pawns are numbered from zero within their seat, so 1 is the second pawn.
            EXPECT_EQ(engine::room::GetInt(*e.content, "ClickedPawn"), 1);
            EXPECT_EQ(engine::room::GetInt(*e.content, "MoveValue"), 2);
            // The player goes out as an index in the shared order, because seat numbers are local
            // to a device.
            EXPECT_EQ(engine::room::GetInt(*e.content, "PlayerIndex"), game->SharedIndexOf(me));
        }
    RunUntil([&] { return !second->isPawnMoving; }, 3);
    EXPECT_EQ(second->GetCurrentIndex(), 11);
    EXPECT_EQ(Panel(me)->PlayerScore, 2);
}

TEST_F(Moves, AMoveOfNStepsScoresNWhenItEnds) {
    PawnController* pawn = Pawn(me, 0);
    Place(pawn, 4);
    int steps = 0;
    pawn->inBetweenMovementCallBack += [&] { ++steps; };
    Roll(5);
    // At 0.22 seconds a step, five steps take 1.1 seconds. This stops at 1.0, with the move still
    // under way.
    Wait(0.22 * 5 - 0.1);
    EXPECT_EQ(Panel(me)->PlayerScore, 0) << "steps count when the move ends";
    RunUntil([&] { return !pawn->isPawnMoving; }, 2);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(Panel(me)->PlayerScore, 5);
    EXPECT_EQ(pawn->GetCurrentIndex(), 9);
}

TEST_F(Moves, ThePopUpOffersExactlyThePawnsValues) {
    PawnController* pawn = Pawn(me, 0);
    MovesPopUpManager* popUp = pawn->_movesPopUpManager;
    pawn->_availableMoveForThisPawn = {3};
    pawn->EnableMovesPop();  // one value: it moves, no pop-up
    EXPECT_FALSE(popUp->gameObject()->activeSelf());
    engine.Step(1.0 / 60);

    PawnController* other = Pawn(me, 1);
    MovesPopUpManager* otherPopUp = other->_movesPopUpManager;
    other->_availableMoveForThisPawn = {2, 5};
    other->EnableMovesPop();
    ASSERT_TRUE(otherPopUp->gameObject()->activeSelf());
    auto& options = otherPopUp->availableDiceOptionProperties;
    EXPECT_TRUE(options[0]->gameObject()->activeSelf());
    EXPECT_EQ(options[0]->_diceValue, 2);
    EXPECT_EQ(options[1]->_diceValue, 5);
    // The same option objects serve the next opening, so the 2 and 5 they hold must be replaced.
    otherPopUp->DisablePopUp();
    // Deliberately not ascending: the options follow the list's order, so 4 stays before 1.
    other->_availableMoveForThisPawn = {4};
    other->_availableMoveForThisPawn.push_back(1);
    other->EnableMovesPop();  // opened again: the current values, not the old ones
    EXPECT_EQ(options[0]->_diceValue, 4);
    EXPECT_EQ(options[1]->_diceValue, 1);
}

namespace {
// Four friends: the first seat to finish stops playing; the second decides the match.
struct Finishing : MatchFixture {
    // The seat must be on turn, since the roll goes to whoever holds the dice.
    void FinishWithOneStep(OfflinePlayerController* seat, int pawnsToFinish) {
        for (int i = 0; i < pawnsToFinish - 1; ++i) {
            Place(Pawn(seat, i), 56);
            Pawn(seat, i)->CheckPawnReachedHome();
        }
        // 55 + 1 = 56. Pawns still in the base need a six, so a 1 leaves a single movable pawn and
        // no click is needed.
        Place(Pawn(seat, pawnsToFinish - 1), 55);
        Roll(1);
    }
    void Play(SelectedGameMode mode, int pawnsToFinish) {
        Start(mode, 4);
        auto* first = Current();
        FinishWithOneStep(first, pawnsToFinish);
        // A pawn reaching home normally earns another roll. A seat that has finished must not keep
        // the turn for it.
        RunUntil([&] { return Current() != first; }, 3);
        EXPECT_EQ(log.Count(first->myPlayer + "Won the Game"), 1);
        EXPECT_FALSE(first->canPlayTheGame);
        EXPECT_FALSE(game->gameover);

        auto* second = Current();
        FinishWithOneStep(second, pawnsToFinish);
        RunUntil([&] { return game->gameover; }, 3);
        EXPECT_EQ(Current(), second) << "a deciding win does not pass the turn";
        EXPECT_TRUE(game->wonUI->gameObject()->activeSelf());
        // The finished seat never got the dice again.
        EXPECT_EQ(log.Count("Now    " + first->myPlayer + "   Turn"), 1);
    }
};
}  // namespace

TEST_F(Finishing, ClassicNeedsAllFourPawnsHome) { Play(SelectedGameMode::Classic, 4); }

// Pawn 0 is placed home and pawn 1 takes the last step; the other two never leave the base.
TEST_F(Finishing, RaidEndsASeatAtTwoPawnsHome) { Play(SelectedGameMode::Raid, 2); }
