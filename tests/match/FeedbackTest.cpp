// What a player sees and hears on each roll and move: a roll that no pawn
// can use, the pawns that may be picked and their keys, a capture, the last
// seconds of a turn and a missed turn.
#include <algorithm>
#include <cmath>

#include "board/PawnFigure.h"
#include "common/MatchFixture.h"
#include "hud/PanelNotice.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
float Distance(engine::Vec2 d) { return std::sqrt(d.SqrMagnitude()); }

struct Feedback : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2);  // two friends on this device
        me = Current();
        other = Seat(1);
    }
    // The message on a seat's panel, or "" when none shows.
    std::string NoticeOn(OfflinePlayerController* seat) {
        PanelNotice* n = Panel(seat)->notice;
        return n && n->IsShown() ? n->Message() : "";
    }
    int Plays(const std::string& clip) {
        auto& p = Audio().played();
        return static_cast<int>(std::count_if(p.begin(), p.end(), [&](auto& x) { return x.clip == clip; }));
    }
    static PawnFigure* Figure(PawnController* pawn) { return pawn->gameObject()->GetComponent<PawnFigure>(); }
    static engine::CanvasRect Drawn(PawnController* pawn) { return Figure(pawn)->figure->GetCanvasRect(); }
    void Press(engine::Key key) {
        engine.input().KeyDown(key);
        engine.Step(1.0 / 60);
        engine.input().KeyUp(key);
    }
    OfflinePlayerController* me = nullptr;
    OfflinePlayerController* other = nullptr;
};
}  // namespace

TEST_F(Feedback, ARollNoPawnCanUseSaysNoMoveForAMomentAndTheTurnPasses) {
    Roll(3);  // every pawn is in its base
    EXPECT_EQ(NoticeOn(me), "No move");
    EXPECT_EQ(NoticeOn(other), "");
    RunUntil([&] { return Current() == other; }, 3);
    Wait(0.5);
    EXPECT_EQ(NoticeOn(me), "") << "the message goes again";
    // A roll with a move says nothing.
    Roll(6);
    EXPECT_EQ(NoticeOn(other), "");
}

// A six (like a capture or a pawn home) earns another roll, and the panel says so once the move is done.
TEST_F(Feedback, AnExtraRollSaysRollAgain) {
    Roll(6);
    EXPECT_EQ(NoticeOn(me), "");
    Pick(Pawn(me, 0));
    RunUntil([&] { return !Pawn(me, 0)->isPawnMoving; }, 5);
    Wait(0.05);
    EXPECT_EQ(NoticeOn(me), "Roll again!");
    EXPECT_EQ(Current(), me);
    Wait(2);
    Roll(3);
    RunUntil([&] { return !Pawn(me, 0)->isPawnMoving; }, 5);
    Wait(0.05);
    EXPECT_NE(NoticeOn(me), "Roll again!") << "an ordinary roll ends the turn";
}

TEST_F(Feedback, PickablePawnsShowARingAndTheKeyThatPicksThem) {
    Place(Pawn(me, 1), 4);
    Place(Pawn(me, 3), 9);
    Roll(6);  // all four may move: two out of the base, two on the board
    engine.Step(1.0 / 60);
    std::vector<int> keys;
    for (PawnController* pawn : me->_moveablePawn) {
        PawnFigure* look = Figure(pawn);
        EXPECT_TRUE(look->ring->activeSelf());
        EXPECT_TRUE(look->keyBadge->activeSelf());
        keys.push_back(std::stoi(look->keyText->text));
    }
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Figure(Pawn(other, i))->ring->activeSelf());
    // The ring pulses on the frame clock.
    float before = Figure(Pawn(me, 1))->ring->rect().localScale.x;
    Wait(0.2);
    EXPECT_NE(Figure(Pawn(me, 1))->ring->rect().localScale.x, before);

    // The key shown is the key that picks it.
    PawnController* three = nullptr;
    for (PawnController* pawn : me->_moveablePawn)
        if (Figure(pawn)->keyText->text == "3") three = pawn;
    ASSERT_NE(three, nullptr);
    Press(engine::Key::Num3);
    EXPECT_TRUE(three->isPawnMoving);
    engine.Step(1.0 / 60);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Figure(Pawn(me, i))->ring->activeSelf()) << "a chosen move ends the choice";
}

TEST_F(Feedback, ACapturedPawnTravelsBackToItsBaseWithASoundAndBothPanelsSaySo) {
    PawnController* mine = Pawn(me, 0);
    PawnController* victim = Pawn(other, 0);
    Place(mine, 10);
    Place(victim, SameCell(other, me, 12));
    ASSERT_FALSE(mine->path[12]->isProtectedPlace);
    engine::Vec2 cell = Drawn(victim).Center();
    Roll(2);  // the only movable pawn goes at once
    RunUntil([&] { return Figure(victim)->Travelling(); }, 3);
    EXPECT_EQ(NoticeOn(me), "Captured!");
    EXPECT_EQ(NoticeOn(other), "Captured!");
    // On its way: no longer on the cell, not yet at the base.
    Wait(0.2);
    engine::Vec2 base = victim->gameObject()->GetCanvasRect().Center();
    engine::Vec2 halfway = Drawn(victim).Center();
    EXPECT_GT(Distance(halfway - cell), 20);
    EXPECT_GT(Distance(halfway - base), 20);
    RunUntil([&] { return !Figure(victim)->Travelling(); }, 2);
    EXPECT_LT(Distance(Drawn(victim).Center() - base), 0.5f);
    EXPECT_EQ(Plays("pawn kicked"), 1);
}

TEST_F(Feedback, TheLastFiveSecondsTurnTheRingRedAndTickOncePerSecond) {
    engine::Image* ring = Panel(me)->timerFillImage;
    engine::Color normal = ring->color;
    Wait(9);
    EXPECT_EQ(ring->color, normal);
    EXPECT_EQ(Plays("timer tick"), 0);
    Wait(5.5);
    EXPECT_NE(ring->color, normal);
    EXPECT_EQ(Plays("timer tick"), 5);
    // The roll starts a new count: the ring is back to its colour.
    Roll(6);
    EXPECT_EQ(ring->color, normal);
}

TEST_F(Feedback, AMissedTurnSaysHowManyAreLeft) {
    RunUntil([&] { return me->_maxTurns == 2; }, 20);
    EXPECT_EQ(NoticeOn(me), "Missed turn \u2014 2 left");
    RunUntil([&] { return me->_maxTurns == 1; }, 40);
    EXPECT_EQ(NoticeOn(me), "Missed turn \u2014 1 left");
}

TEST_F(Feedback, PawnsOnTheTrackAreLargeAndPawnsSharingACellEachShow) {
    PawnController* alone = Pawn(me, 0);
    Place(alone, 4);
    engine.Step(1.0 / 60);
    float cell = alone->path[4]->gameObject()->GetCanvasRect().width;
    EXPECT_GE(Drawn(alone).width, 0.7f * cell);

    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<PawnController*> on;
        for (int i = 0; i < n; ++i) {
            on.push_back(Pawn(me, i));
            Place(on.back(), 9);
        }
        engine.Step(1.0 / 60);
        for (auto* a : on)
            for (auto* b : on) {
                if (a == b) continue;
                // Apart by at least half a figure: some of each shows.
                float apart = Distance(Drawn(a).Center() - Drawn(b).Center());
                EXPECT_GE(apart, 0.5f * Drawn(a).width);
            }
        for (auto* p : on) EXPECT_GE(Drawn(p).width, 0.45f * cell);
    }
}
