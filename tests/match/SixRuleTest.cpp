#include "common/MatchFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct SixRule : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);  // two friends on this device
        me = Current();
        other = Seat(1);
        ASSERT_EQ(me, Seat(0));
    }
    // Rolls for the seat with the turn and, when it has a choice, moves this pawn.
    void RollAndMove(int value, PawnController* pawn) {
        Roll(value);
        if (pawn->_selectionButton->IsInteractable()) Pick(pawn);
        RunUntil([&] { return !pawn->isPawnMoving; }, 5);
        Wait(0.05);
    }
    OfflinePlayerController* me = nullptr;
    OfflinePlayerController* other = nullptr;
};
}  // namespace

TEST_F(SixRule, TheThirdSixInARowIsVoidAndPassesTheTurn) {
    PawnController* pawn = Pawn(me, 0);
    RollAndMove(6, pawn);  // out of the base
    EXPECT_EQ(me->_sixCount, 1);
    EXPECT_EQ(Current(), me);
    EXPECT_TRUE(Panel(me)->GetDice()->IsInteractable());
    RollAndMove(6, pawn);
    EXPECT_EQ(me->_sixCount, 2);
    EXPECT_EQ(pawn->GetCurrentIndex(), 6);

    Roll(6);
    EXPECT_EQ(log.Count("Changed Move Due to 6 Six"), 1);
    EXPECT_EQ(me->_sixCount, 0);
    EXPECT_EQ(me->_movesInTheList, -1);
    EXPECT_TRUE(game->skipbox->activeSelf());
    EXPECT_EQ(pawn->GetCurrentIndex(), 6);  // nothing moved
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Pawn(me, i)->_selectionButton->interactable);
    RunUntil([&] { return Current() != me; }, 2);
    EXPECT_EQ(Current(), other);
    Wait(1.5);
    EXPECT_FALSE(game->skipbox->activeSelf());
}

TEST_F(SixRule, ASixThatKillsGivesOneExtraRollAndTakesOneOffTheCount) {
    PawnController* mine = Pawn(me, 0);
    PawnController* victim = Pawn(other, 0);
    Place(mine, 10);
    Place(victim, SameCell(other, me, 16));  // a plain cell six ahead
    ASSERT_FALSE(mine->path[16]->isProtectedPlace);
    auto victimScore = Panel(other)->PlayerScore;

    RollAndMove(6, mine);
    EXPECT_EQ(log.Count("Your Pawn Removed Other Pawn"), 1);
    EXPECT_EQ(me->_sixCount, 0);  // one for the six, one off for the kill
    EXPECT_EQ(Current(), me);     // a single extra roll
    EXPECT_EQ(victim->GetCurrentCell(), nullptr);
    EXPECT_TRUE(victim->IsAtBase());
    EXPECT_EQ(victim->rect().localScale, engine::Vec3::One());
    EXPECT_EQ(Panel(other)->PlayerScore, victimScore);  // being sent back costs nothing
    EXPECT_EQ(log.Count("Your Pawn Removed"), 1);
    bool kickedClipOnVictim = false;
    for (auto& p : Audio().played())
        kickedClipOnVictim |= p.source == other->audioSource && p.clip == game->pawnKickedOutClip->name;
    EXPECT_TRUE(kickedClipOnVictim);

    // Two more sixes bring the count to two; only the third after them is void.
    RollAndMove(6, mine);
    RollAndMove(6, mine);
    EXPECT_EQ(me->_sixCount, 2);
    EXPECT_EQ(Current(), me);
    Roll(6);
    EXPECT_EQ(log.Count("Changed Move Due to 6 Six"), 1);
}

TEST_F(SixRule, ASixNoPawnCanUseStillGivesAnotherRoll) {
    for (int i = 0; i < 4; ++i) Place(Pawn(me, i), 51 + i);  // all within six of home
    Roll(6);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Pawn(me, i)->_selectionButton->interactable);
    EXPECT_FALSE(Panel(me)->GetDice()->IsInteractable());
    Wait(0.6);
    EXPECT_EQ(Current(), me);
    EXPECT_TRUE(Panel(me)->GetDice()->IsInteractable());
    // The unused six stays in the row until the turn passes.
    Roll(1);
    EXPECT_EQ(Panel(me)->availableMoves.size(), 2u);
}

TEST_F(SixRule, AValueWhileOneIsHeldIsDropped) {
    Place(Pawn(me, 0), 3);
    Place(Pawn(me, 1), 8);
    Roll(5);  // two pawns can use it: it is held until one is chosen
    ASSERT_EQ(me->_movesInTheList, 5);
    game->onDiceRotateCallback(2, me);
    Wait(0.35);
    EXPECT_EQ(log.CountPrefix("Moves Are Already Received, Unable to Add this Move   2   Again!!!!   Value already in "
                              "WE have is   5"),
              1);
    EXPECT_EQ(Pawn(me, 0)->GetCurrentIndex(), 3);
    EXPECT_EQ(Pawn(me, 1)->GetCurrentIndex(), 8);
    EXPECT_EQ(me->_movesInTheList, 5);
}

TEST_F(SixRule, TestDiceRollSixSixThenOneToFive) {
    game->inTestMode = true;
    std::vector<int> values;
    game->onDiceRotateCallback += [&](int v, OfflinePlayerController*) { values.push_back(v); };
    // The counter belongs to the match, so the sequence runs on across seats.
    for (int i = 0; i < 9; ++i) (i % 2 ? other : me)->OnDiceClicked();
    ASSERT_EQ(values.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        if (i % 3 == 2) {
            EXPECT_GE(values[i], 1);
            EXPECT_LE(values[i], 5);
        } else {
            EXPECT_EQ(values[i], 6) << i;
        }
    }
}
