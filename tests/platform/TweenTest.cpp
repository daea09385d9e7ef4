/*
 * Each test makes a tween or sequence on an object, feeds the engine frames of chosen length, and
 * compares the object's transform and the callbacks heard with values worked out from the
 * durations. The free functions in tween take no engine argument, yet what they make is run and
 * counted by the fixture's engine. A handle such as Tween or Sequence is kept only where a test
 * goes on to append, pause, kill or question it. Most expected numbers rest on a linear ease,
 * because the default one bends time.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"

using namespace engine;

namespace {
// The test framework builds a new fixture for each test, so no tween or clock reading carries over
// from one to the next.
struct Tweens : ::testing::Test {
    Engine engine;
    // Members are initialised in the order they are declared, so this must stay below the engine
    // that creates the object.
    Object* pawn = engine.CreateObject("pawn");
};
}  // namespace

TEST_F(Tweens, ReachesItsTargetAfterItsDurationAndThenCompletes) {
    bool done = false;
    tween::AnchorPos(pawn, {100, 50}, 0.3).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    engine.Step(0.15);
    // Half of 0.3 s has passed, so a linear move to 100 stands at 50.
    EXPECT_FLOAT_EQ(pawn->rect().anchoredPosition.x, 50);
    EXPECT_FALSE(done);
    engine.Step(0.1);
    EXPECT_FALSE(done);
    // 0.15 + 0.1 + 0.05 makes 0.3: completion belongs to the frame that reaches the end, not to
    // the one after it.
    engine.Step(0.05);
    EXPECT_TRUE(done);
    EXPECT_EQ(pawn->rect().anchoredPosition, (Vec2{100, 50}));
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(Tweens, SnappingKeepsPositionsOnWholeUnits) {
    // Unsnapped, a frame of 0.113 s would move x by 1.13, giving 1.13, 2.26 and so on. Nine frames
    // make 1.017 s, so the last one also covers the landing.
    tween::AnchorPos(pawn, {10, 0}, 1.0).SetEase(Ease::Linear).SetSnapping(true);
    for (int i = 0; i < 9; ++i) {
        engine.Step(0.113);
        float x = pawn->rect().anchoredPosition.x;
        // The cast drops any fraction, so the two sides are equal only when x is whole.
        EXPECT_EQ(x, static_cast<float>(static_cast<int>(x))) << "at step " << i;
    }
}

TEST_F(Tweens, DefaultEaseIsNotLinear) {
    tween::Scale(pawn, {2, 2, 2}, 1.0);
    engine.Step(0.5);
    // A linear tween from 1 to 2 would stand at exactly 1.5 here.
    EXPECT_GT(pawn->rect().localScale.x, 1.5);  // eases out: ahead at half time
}

TEST_F(Tweens, EndlessYoyoGoesBackAndForthAndNeverCompletes) {
    bool done = false;
    float y0 = pawn->LocalPosition().y;
    // A loop count of -1 repeats without end. Each leg lasts 0.85 s, and with Yoyo every second
    // leg runs backwards.
    tween::LocalMoveY(pawn, y0 + 50, 0.85).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        done = true;
    });
    // Four frames of 0.2125 s end at the top. Two more bring it halfway back, to y0 + 25, and
    // another two return it to y0.
    engine.Advance(0.85, 0.85 / 4);
    EXPECT_NEAR(pawn->LocalPosition().y, y0 + 50, 0.01);
    engine.Advance(0.425, 0.85 / 4);
    EXPECT_NEAR(pawn->LocalPosition().y, y0 + 25, 0.01);
    engine.Advance(0.425, 0.85 / 4);
    EXPECT_NEAR(pawn->LocalPosition().y, y0, 0.01);
    // Ten seconds pass more than eleven further legs, so a completion fired at the end of some leg
    // would show.
    engine.Advance(10);
    EXPECT_FALSE(done);
    // NextDue looks for a tween's finish, and an endless one has none to wait for.
    EXPECT_EQ(engine.tweens().NextDue(), std::numeric_limits<double>::infinity());
}

TEST_F(Tweens, SequenceRunsItsStepsAndCallbacksInOrder) {
    std::vector<std::string> order;
    auto seq = tween::NewSequence();
    for (int j = 1; j <= 3; ++j) {
        seq.Append(tween::Scale(pawn, {1.5f, 1.5f, 1.5f}, 0.08));
        seq.Append(tween::AnchorPos(pawn, {100.0f * j, 0}, 0.06).SetEase(Ease::Linear).SetSnapping(true));
        // j is copied because the callback runs long after the loop variable is gone. The text
        // records x at the moment of the call, which shows whether the move before it had already
        // landed.
        seq.AppendCallback([&, j] {
            order.push_back("step " + std::to_string(j) + " at x " +
                            std::to_string(static_cast<int>(pawn->rect().anchoredPosition.x)));
        });
        seq.Append(tween::Scale(pawn, {1, 1, 1}, 0.08));
    }
    // The sequence has an ease of its own over its whole length. Linear keeps each member at the
    // plain sum of the durations before it.
    seq.SetEase(Ease::Linear).OnComplete([&] { order.push_back("done"); });
    // A round takes 0.08 + 0.06 + 0.08 = 0.22 s and callbacks take no time, so three rounds make
    // 0.66.
    EXPECT_NEAR(seq.Duration(), 0.66, 1e-9);

    engine.Step(0.08 + 0.06);  // first step's move has just ended
    EXPECT_EQ(order, (std::vector<std::string>{"step 1 at x 100"}));
    // This frame runs from 0.14 to 0.64 and passes the callbacks at 0.36 and 0.58. Each must see
    // the x of its own move, 200 and then 300, so the moves have to be applied up to each callback
    // before it is called.
    engine.Step(0.5);  // one long frame passes two steps: their callbacks run, in order
    EXPECT_EQ(order, (std::vector<std::string>{"step 1 at x 100", "step 2 at x 200", "step 3 at x 300"}));
    engine.Step(0.03);
    EXPECT_EQ(order.back(), "done");
    EXPECT_EQ(pawn->rect().localScale, Vec3::One());
}

TEST_F(Tweens, SequenceStepsStartFromWhereThePreviousOneEnded) {
    auto seq = tween::NewSequence();
    seq.Append(tween::AnchorPos(pawn, {100, 0}, 0.1).SetEase(Ease::Linear));
    // This member is made while the pawn still stands at x 0, but must take its start when its
    // turn comes. At 0.15 s it is half done: from (100, 0) that gives (100, 50), while a start
    // read at creation would give x 50.
    seq.Append(tween::AnchorPos(pawn, {100, 100}, 0.1).SetEase(Ease::Linear));
    seq.SetEase(Ease::Linear);
    engine.Step(0.15);
    EXPECT_NEAR(pawn->rect().anchoredPosition.x, 100, 1e-3);
    EXPECT_NEAR(pawn->rect().anchoredPosition.y, 50, 1e-3);
}

TEST_F(Tweens, FastForwardJumpsToTheEndOfTheTween) {
    bool done = false;
    tween::AnchorPos(pawn, {100, 0}, 0.3).OnComplete([&] { done = true; });
    engine.StepFastForward();
    EXPECT_TRUE(done);
    // Compared without tolerance: the jump lands on the due time itself and not on a frame
    // boundary past it.
    EXPECT_EQ(engine.time(), 0.3);
}

TEST_F(Tweens, KillWithCompleteJumpsToTheEnd) {
    int done = 0;
    auto t = tween::AnchorPos(pawn, {100, 0}, 1.0).OnComplete([&] { ++done; });
    // With true, the target is set to its end value and the completion runs inside the call,
    // before any frame.
    t.Kill(true);
    EXPECT_EQ(pawn->rect().anchoredPosition, (Vec2{100, 0}));
    EXPECT_EQ(done, 1);
    auto u = tween::AnchorPos(pawn, {0, 0}, 1.0).OnComplete([&] { ++done; });
    // A plain Kill leaves the target where it is and drops the completion. The two seconds that
    // follow outlast the tween's one second, so a survivor would move the pawn to 0 or count
    // again.
    u.Kill();
    engine.Advance(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(pawn->rect().anchoredPosition, (Vec2{100, 0}));
}

TEST_F(Tweens, APausedSequenceHoldsWhereItStandsAndGoesOnFromThere) {
    int steps = 0;
    bool done = false;
    auto seq = tween::NewSequence();
    seq.Append(tween::AnchorPos(pawn, {100, 0}, 1.0).SetEase(Ease::Linear));
    seq.AppendCallback([&] { ++steps; });
    seq.Append(tween::AnchorPos(pawn, {100, 100}, 1.0).SetEase(Ease::Linear));
    seq.SetEase(Ease::Linear).OnComplete([&] { done = true; });
    engine.Step(0.5);
    // Pause is given the object, not the sequence, and must find the sequence through the members
    // that move that object.
    tween::Pause(pawn);
    EXPECT_TRUE(seq.IsPaused());
    engine.Step(10);
    EXPECT_FLOAT_EQ(pawn->rect().anchoredPosition.x, 50);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(engine.NextDue(), std::numeric_limits<double>::infinity()) << "nothing to wake for while held";
    tween::Play(pawn);
    // The ten held seconds do not count: 0.5 before and 0.5 now make 1.0, which ends the first
    // move and runs the callback once.
    engine.Step(0.5);
    EXPECT_FLOAT_EQ(pawn->rect().anchoredPosition.x, 100);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(done);
    engine.Step(1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(pawn->rect().anchoredPosition, (Vec2{100, 100}));
}

TEST_F(Tweens, KillingEveryTweenFromACallbackEndsTheStepAndSparesWhatIsMadeAfter) {
    struct Case {
        const char* what;
        bool fromSequence;  // a sequence's callback member, or a plain tween's completion
    };
    const Case cases[] = {{"sequence member", true}, {"completion", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> heard;
        Object* other = engine.CreateObject("other");
        // The new tween is made after KillAll within the same callback, so it must survive
        // although the step that called it is being cut short.
        auto killAll = [&] {
            heard.push_back("kill");
            engine.tweens().KillAll();
            tween::AnchorPos(pawn, {5, 0}, 0.1).OnComplete([&] { heard.push_back("made after"); });
        };
        if (k.fromSequence) {
            auto seq = tween::NewSequence();
            seq.AppendCallback(killAll);
            seq.AppendCallback([&] { heard.push_back("member after"); });
        } else {
            // A duration of 0 completes in the first frame, which is where the kill has to happen.
            tween::AnchorPos(pawn, {1, 0}, 0).OnComplete(killAll);
        }
        // Also due in that first frame, but behind the killer, so it shows whether the engine goes
        // on through tweens that were killed during the pass.
        tween::AnchorPos(other, {1, 0}, 0).OnComplete([&] { heard.push_back("later in the list"); });
        engine.Step(0.01);
        EXPECT_EQ(heard, (std::vector<std::string>{"kill"}));
        // Long enough for the 0.1 s tween made in the callback, and for anything wrongly left
        // alive, to finish.
        engine.Step(0.2);
        EXPECT_EQ(heard, (std::vector<std::string>{"kill", "made after"}));
    }
}

TEST_F(Tweens, MembersMadeInPlacePlayAsMadeTweensAppended) {
    // The same walk twice, on two objects: members made and appended, and members
    // made in the sequence. Frame by frame both stand alike and land alike.
    Object* other = engine.CreateObject("other");
    std::vector<std::string> heard;
    auto walk = [&](Object* o, bool inPlace, const char* who) {
        auto seq = tween::NewSequence();
        for (int j = 1; j <= 2; ++j) {
            Vec2 to{30.0f * j, 7.0f * j};
            // who and j are copied since the callback outlives this call; who points to a string
            // literal, which stays valid.
            auto landed = [&heard, who, j] { heard.push_back(std::string(who) + " lands " + std::to_string(j)); };
            if (inPlace) {
                seq.AppendScale(o, {1.2f, 1.2f, 1.2f}, 0.08);
                seq.AppendAnchorPos(o, to, 0.06).SetEase(Ease::Linear).SetSnapping(true).OnComplete(landed);
                seq.AppendScale(o, {0.5f, 0.5f, 0.5f}, 0.08);
            } else {
                seq.Append(tween::Scale(o, {1.2f, 1.2f, 1.2f}, 0.08));
                seq.Append(tween::AnchorPos(o, to, 0.06).SetEase(Ease::Linear).SetSnapping(true).OnComplete(landed));
                seq.Append(tween::Scale(o, {0.5f, 0.5f, 0.5f}, 0.08));
            }
        }
        seq.SetEase(Ease::Linear).OnComplete([&heard, who] { heard.push_back(std::string(who) + " done"); });
        return seq;
    };
    auto made = walk(pawn, false, "made");
    auto inPlace = walk(other, true, "in place");
    EXPECT_EQ(made.Duration(), inPlace.Duration());
    EXPECT_EQ(engine.tweens().ActiveCount(), 2u) << "members run only inside their sequences";
    // No time has passed yet, so the due time equals the duration, 2 × 0.22 = 0.44 s.
    EXPECT_EQ(engine.tweens().NextDue(), made.Duration());
    // Frames of 0.017 s do not line up with the members' borders, so single frames cross from one
    // member into the next. Thirty make 0.51 s, past the end.
    for (int frame = 0; frame < 30; ++frame) {
        engine.Step(0.017);
        SCOPED_TRACE(frame);
        EXPECT_EQ(pawn->rect().anchoredPosition, other->rect().anchoredPosition);
        EXPECT_EQ(pawn->rect().localScale, other->rect().localScale);
    }
    // In a shared frame the sequence made first is heard first.
    EXPECT_EQ(heard, (std::vector<std::string>{"made lands 1", "in place lands 1", "made lands 2", "in place lands 2",
                                               "made done", "in place done"}));
}

TEST_F(Tweens, ACallbackMayAppendToItsOwnSequence) {
    // The members live in the sequence's list, which moves as it grows, here
    // while the callback that grows it runs.
    std::vector<int> heard;
    auto seq = tween::NewSequence();
    seq.AppendCallback([&] {
        heard.push_back(0);
        // Twenty members are added while the first one runs. They take no time, so all are due, in
        // order, within the same 0.01 s frame.
        for (int i = 1; i <= 20; ++i) seq.AppendCallback([&heard, i] { heard.push_back(i); });
    });
    engine.Step(0.01);
    std::vector<int> all(21);
    for (int i = 0; i <= 20; ++i) all[i] = i;
    EXPECT_EQ(heard, all);
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(Tweens, DestroyingATargetStopsEveryTweenThatMovesIt) {
    // However the tween was made, it must not write to its target once the
    // object is gone (the sanitizers' build reports such a write).
    enum class Made { Alone, AppendedMember, MemberInPlace };
    for (Made made : {Made::Alone, Made::AppendedMember, Made::MemberInPlace}) {
        SCOPED_TRACE(static_cast<int>(made));
        Object* target = engine.CreateObject("target");
        Tween tween;
        Sequence seq;
        switch (made) {
            case Made::Alone: tween = tween::AnchorPos(target, {100, 0}, 1.0); break;
            case Made::AppendedMember:
                seq = tween::NewSequence();
                seq.Append(tween::AnchorPos(target, {100, 0}, 1.0));
                break;
            case Made::MemberInPlace:
                seq = tween::NewSequence();
                // The wait puts the move second in its sequence. At 0.2 s it has been running for
                // 0.1 s, so the target is destroyed in mid-move in all three cases.
                seq.AppendInterval(0.1);
                seq.AppendAnchorPos(target, {100, 0}, 1.0);
                break;
        }
        engine.Step(0.2);
        engine.Destroy(target);
        engine.Step(0.2);
        engine.Step(0.2);
        // Only the handle filled in for this case is asked; the other is still default-made.
        EXPECT_FALSE(made == Made::Alone ? tween.IsActive() : seq.IsActive());
        EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
    }
}
