/*
 * Checks when coroutines, delayed calls and tweens run and what stops them. A test starts work on
 * a probe component and moves the engine's clock by fixed steps, by Advance, or by fast-forward,
 * which jumps to the next due time. Routines report through pointers to the test's own variables,
 * where -1 or false means not yet reached. Later tests stop the work by destroying, deactivating
 * or cancelling and then run on past the due time to show that nothing happens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/Probe.h"
#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"

using namespace engine;
using testing_support::Probe;

namespace {

struct Routines : ::testing::Test {
    testing_support::LogCapture log;
    Engine engine;
    Probe* probe = engine.CreateObject("probe")->AddComponent<Probe>();
};

// The time stored is that of the frame in which the routine resumes, which can be later than the
// time it waited for.
Routine WaitThenMark(double seconds, double* resumedAt) {
    co_await WaitForSeconds(seconds);
    *resumedAt = Time::time;
}

Routine Inner(std::vector<std::string>* out) {
    out->push_back("inner start");
    co_await WaitForSeconds(0.5);
    out->push_back("inner end");
}

// Awaiting Inner holds this routine until Inner has ended, its half second of waiting included.
Routine Outer(std::vector<std::string>* out) {
    out->push_back("outer start");
    co_await Inner(out);
    out->push_back("outer end");
}

}  // namespace

TEST_F(Routines, WaitResumesOnTheFirstFrameAtOrAfterItsTime) {
    double resumed = -1;
    probe->StartCoroutine(WaitThenMark(0.3, &resumed));
    // Four steps reach 0.28, just short of 0.3. The fifth goes to 0.35, and that frame time is
    // what the routine sees.
    for (int i = 0; i < 4; ++i) engine.Step(0.07);  // 0.07 .. 0.28
    EXPECT_EQ(resumed, -1);
    engine.Step(0.07);  // 0.35
    EXPECT_DOUBLE_EQ(resumed, 0.35);
}

TEST_F(Routines, FastForwardLandsExactlyOnTheWait) {
    double resumed = -1;
    engine.StepFastForward();  // a frame to start the probe
    double startedAt = engine.time();
    probe->StartCoroutine(WaitThenMark(0.3, &resumed));
    engine.StepFastForward();
    // Compared for exact equality, because the clock has to be set to the due time itself and not
    // reach it by adding up small steps.
    EXPECT_EQ(resumed, startedAt + 0.3);
    EXPECT_EQ(engine.time(), startedAt + 0.3);
}

TEST_F(Routines, FastForwardIsNotHeldBackByComponentsOfHiddenObjects) {
    // A hidden pop-up's components wait to start until it is shown; the clock
    // must still jump to the wait.
    Object* hidden = engine.CreateObject("popup");
    // This probe has not started when its object is hidden, so it remains a component waiting for
    // its start.
    hidden->AddComponent<Probe>();
    hidden->SetActive(false);  // hidden as scenes hide theirs, before it started
    double resumed = -1;
    engine.StepFastForward();
    double startedAt = engine.time();
    probe->StartCoroutine(WaitThenMark(2, &resumed));
    engine.StepFastForward();
    EXPECT_EQ(resumed, startedAt + 2);
}

// Comparisons with NaN are false, so such a due time could upset the order of the queue. The
// second routine shows that an ordinary wait still ends on time.
TEST_F(Routines, ANaNWaitIsAWaitForTheNextFrameAndHoldsNothingUp) {
    double odd = -1, later = -1;
    probe->StartCoroutine(WaitThenMark(std::nan(""), &odd));
    probe->StartCoroutine(WaitThenMark(1, &later));
    // Bounded to five frames, so a clock that stands still fails the test instead of hanging it.
    for (int i = 0; i < 5 && later < 0; ++i) engine.StepFastForward();
    EXPECT_GE(odd, 0);
    EXPECT_DOUBLE_EQ(later, 1);
}

TEST_F(Routines, ZeroWaitStillWaitsForTheNextFrame) {
    double resumed = -1;
    probe->StartCoroutine(WaitThenMark(0, &resumed));
    // Even a wait of zero gives up control, so nothing has been marked when StartCoroutine
    // returns.
    EXPECT_EQ(resumed, -1);
    engine.Step(0.01);
    EXPECT_DOUBLE_EQ(resumed, 0.01);
}

TEST_F(Routines, EndOfFrameRunsAfterEveryUpdate) {
    std::vector<std::string> order;
    auto* second = engine.CreateObject("second")->AddComponent<Probe>();
    // Lets both components start first, so the recorded frame holds just their updates.
    engine.Step(0.01);  // both started
    probe->onUpdate = [&](Probe& p) {
        order.push_back("update first");
        // The list is passed as a parameter and not captured. Parameters are copied into the
        // coroutine frame, while captures live in the lambda object, which is gone by the time the
        // routine resumes.
        p.StartCoroutine([](std::vector<std::string>* out) -> Routine {
            co_await EndOfFrame();
            out->push_back("end of frame");
        }(&order));
    };
    second->onUpdate = [&](Probe&) { order.push_back("update second"); };
    engine.Step(0.01);
    // The routine was started during the first update, yet it continues after the second.
    EXPECT_EQ(order, (std::vector<std::string>{"update first", "update second", "end of frame"}));
}

TEST_F(Routines, NextFrameResumesOneFrameLater) {
    int stage = 0;
    probe->StartCoroutine([](int* s) -> Routine {
        *s = 1;
        co_await NextFrame();
        *s = 2;
        co_await NextFrame();
        *s = 3;
    }(&stage));
    // The body runs up to its first await inside StartCoroutine, before any frame is stepped.
    EXPECT_EQ(stage, 1);
    engine.Step(0.01);
    EXPECT_EQ(stage, 2);
    engine.Step(0.01);
    EXPECT_EQ(stage, 3);
}

TEST_F(Routines, WaitUntilChecksEveryFrameAndSkipsWhenAlreadyTrue) {
    bool flag = false;
    int stage = 0;
    probe->StartCoroutine([](bool* f, int* s) -> Routine {
        co_await WaitUntil([f] { return *f; });
        *s = 1;
        co_await WaitUntil([] { return true; });
        *s = 2;
    }(&flag, &stage));
    engine.Step(0.01);
    EXPECT_EQ(stage, 0);
    flag = true;
    engine.Step(0.01);
    // The second condition is true when asked, so it costs no frame: one step takes the stage from
    // 0 through 1 to 2.
    EXPECT_EQ(stage, 2);
}

// An awaitable that, when its first wait is over, waits once more on its own
// (as a wait of a held match does) through the routine's gate.
struct WaitTwice {
    double first, second;
    int* asked;
    bool await_ready() const noexcept { return false; }
    // Fills in the state of the outermost routine: which coroutine to resume, and the gate to ask
    // when the wait is due. The awaitable's own address serves as gate data; it lives in the
    // suspended coroutine's frame, so the pointer holds through both waits.
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        auto* state = h.promise().root;
        state->leaf = h;
        state->gate = &GoOn;
        state->gateData = this;
        Engine::Current().scheduler().ResumeAt(state, Engine::Current().time() + first);
    }
    void await_resume() const noexcept {}
    // The first call finds a count of 0, sets the gate again, books the second wait and returns
    // false to keep the routine asleep. The second call finds 1 and returns true, which lets it go
    // on.
    static bool GoOn(void* self, RoutineState& state) {
        auto* wait = static_cast<WaitTwice*>(self);
        if ((*wait->asked)++ > 0) return true;
        state.gate = &GoOn;
        state.gateData = self;
        Engine::Current().scheduler().ResumeAt(&state, Engine::Current().time() + wait->second);
        return false;
    }
};

TEST_F(Routines, AGateThatWaitsOnResumesTheRoutineOnlyAfterItsSecondWait) {
    engine.StepFastForward();  // a frame to start the probe
    for (bool stopInBetween : {false, true}) {
        SCOPED_TRACE(stopInBetween);
        int asked = 0;
        double resumed = -1;
        RoutineId id = probe->StartCoroutine([](int* a, double* at) -> Routine {
            co_await WaitTwice{0.3, 0.2, a};
            *at = Time::time;
        }(&asked, &resumed));
        double started = engine.time();
        while (asked == 0 && engine.time() < started + 1) engine.StepFastForward();
        // The first wait is over and the gate has been asked once, but the routine still counts as
        // running and has not resumed.
        EXPECT_EQ(engine.time(), started + 0.3);
        EXPECT_EQ(resumed, -1);
        EXPECT_TRUE(engine.scheduler().IsRunning(id));
        if (stopInBetween) {
            probe->StopCoroutine(id);
            // Longer than the second wait of 0.2, so a routine that was not stopped would have
            // resumed by now.
            engine.Advance(0.5);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(resumed, -1);
        } else {
            while (resumed < 0 && engine.time() < started + 1) engine.StepFastForward();
            EXPECT_EQ(asked, 2);
            // Added in the same order as the scheduler's two bookings, since floating-point sums
            // can differ when grouped otherwise and the comparison is exact.
            EXPECT_EQ(resumed, started + 0.3 + 0.2);
        }
        EXPECT_FALSE(engine.scheduler().IsRunning(id));
    }
}

TEST_F(Routines, AwaitingARoutineRunsItToItsEndFirst) {
    std::vector<std::string> out;
    probe->StartCoroutine(Outer(&out));
    // Both bodies have run up to Inner's wait without a single frame.
    EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start"}));
    engine.Advance(0.6);
    EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
    EXPECT_EQ(engine.scheduler().RunningCount(), 0u);
}

TEST_F(Routines, DestroyingTheOwnerStopsRoutinesDelayedCallsAndTweens) {
    double resumed = -1;
    bool invoked = false;
    bool tweenDone = false;
    probe->StartCoroutine(WaitThenMark(0.5, &resumed));
    probe->Invoke("Later", 0.5, [&] { invoked = true; });
    auto* moving = engine.CreateObject("moving");
    // The tween moves a different object and is tied to the probe by SetLink alone, so the probe's
    // end must stop it although its target lives on.
    tween::AnchorPos(moving, {100, 0}, 0.5).SetLink(probe).OnComplete([&] { tweenDone = true; });
    engine.Step(0.1);
    engine.Destroy(probe);
    engine.Step(0.1);
    // Taken after the frame that follows the destruction, then compared exactly once a further
    // second has passed.
    float x = moving->rect().anchoredPosition.x;
    engine.Advance(1.0);
    EXPECT_EQ(resumed, -1);
    EXPECT_FALSE(invoked);
    EXPECT_FALSE(tweenDone);
    EXPECT_EQ(moving->rect().anchoredPosition.x, x);
    EXPECT_EQ(engine.scheduler().RunningCount(), 0u);
}

TEST_F(Routines, DestroyingAnObjectStopsTheTweensOnIt) {
    auto* moving = engine.CreateObject("moving");
    bool done = false;
    // No link is set here: the end of the tween's own target has to be enough.
    tween::AnchorPos(moving, {100, 0}, 0.5).OnComplete([&] { done = true; });
    engine.Step(0.1);
    engine.Destroy(moving);
    engine.Advance(1.0);
    EXPECT_FALSE(done);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

// Both are due at 0.2 on the same object, so the only difference is the kind of work: the routine
// is dropped and the call still runs.
TEST_F(Routines, DeactivatingTheObjectStopsItsRoutinesButNotItsDelayedCalls) {
    double resumed = -1;
    bool invoked = false;
    probe->StartCoroutine(WaitThenMark(0.2, &resumed));
    probe->Invoke("Later", 0.2, [&] { invoked = true; });
    probe->gameObject()->SetActive(false);
    engine.Advance(0.5);
    EXPECT_EQ(resumed, -1);
    EXPECT_TRUE(invoked);
}

TEST_F(Routines, ARoutineCanStopItselfWhileRunning) {
    int stage = 0;
    RoutineId id = 0;
    // The number is known only once StartCoroutine has returned, so the routine gets a pointer to
    // it and waits a frame before reading it.
    id = probe->StartCoroutine([](Probe* p, RoutineId* self, int* s) -> Routine {
        co_await NextFrame();
        *s = 1;
        // Stopping does not cut off the code that is running; the routine goes on to its next
        // await and is not resumed from there.
        p->StopCoroutine(*self);
        co_await NextFrame();
        *s = 2;
    }(probe, &id, &stage));
    engine.Advance(0.1);
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(engine.scheduler().IsRunning(id));
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
    probe->gameObject()->SetActive(false);
    double resumed = -1;
    // Zero is the number given for a refused start, and one log line tells why.
    EXPECT_EQ(probe->StartCoroutine(WaitThenMark(0.1, &resumed)), 0u);
    EXPECT_EQ(log.CountPrefix("Coroutine couldn't be started"), 1);
}

TEST(DelayedCalls, CancelByNameCancelsEveryCallOfThatNameAndNothingElse) {
    testing_support::LogCapture log;
    Engine engine;
    auto* a = engine.CreateObject("a")->AddComponent<Probe>();
    auto* b = engine.CreateObject("b")->AddComponent<Probe>();
    std::vector<std::string> ran;
    a->Invoke("LoadTheScene", 0.5, [&] { ran.push_back("a LoadTheScene 1"); });
    a->Invoke("LoadTheScene", 1.0, [&] { ran.push_back("a LoadTheScene 2"); });
    a->Invoke("Other", 0.5, [&] { ran.push_back("a Other"); });
    b->Invoke("LoadTheScene", 0.5, [&] { ran.push_back("b LoadTheScene"); });
    EXPECT_TRUE(a->IsInvoking("LoadTheScene"));
    // Takes away both pending calls of this name on the first component. Its other call and the
    // second component's call of the same name stay.
    a->CancelInvoke("LoadTheScene");
    EXPECT_FALSE(a->IsInvoking("LoadTheScene"));
    engine.Advance(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"a Other", "b LoadTheScene"}));
}

TEST(DelayedCalls, RunInOrderOfDueTimeThenOfScheduling) {
    testing_support::LogCapture log;
    Engine engine;
    auto* a = engine.CreateObject("a")->AddComponent<Probe>();
    std::vector<int> ran;
    a->Invoke("x", 1.0, [&] { ran.push_back(3); });
    a->Invoke("x", 0.5, [&] { ran.push_back(1); });
    // Due at the same time as the call above it, so the order of the two Invoke lines decides: 1
    // before 2. The call booked first is due last and runs third.
    a->Invoke("x", 0.5, [&] { ran.push_back(2); });
    while (ran.size() < 3) engine.StepFastForward();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(engine.time(), 1.0);
}

TEST(DelayedCalls, ThoseDueAtOnceComeBeforeThoseDueLaterAndWaitForTheNextFrame) {
    testing_support::LogCapture log;
    Engine engine;
    auto* a = engine.CreateObject("a")->AddComponent<Probe>();
    engine.Step(0.1);
    std::vector<std::string> ran;
    // Booked when the clock stands at 0.1, so it is due at 0.15 and falls into the frame that ends
    // at 0.2.
    a->Invoke("t", 0.05, [&] {
        ran.push_back("t 0.15");
        a->Invoke("tz", 0, [&] { ran.push_back("tz"); });
    });
    a->Invoke("t", 0.15, [&] { ran.push_back("t 0.25"); });
    // The call it books from inside also has no delay, yet must wait for the following frame.
    // Otherwise a call that kept booking itself would hold up the frame for good.
    a->Invoke("z", 0, [&] {
        ran.push_back("z");
        a->Invoke("zz", 0, [&] { ran.push_back("zz"); });
    });
    a->StartCoroutine([](std::vector<std::string>* out) -> Routine {
        co_await NextFrame();
        out->push_back("n");
    }(&ran));
    a->Invoke("z", 0, [&] { ran.push_back("z2"); });
    engine.Step(0.1);
    // The three entries due at once run in the order they were booked, with the routine between
    // the two calls, so both kinds share one order. The call due at 0.15 follows them.
    EXPECT_EQ(ran, (std::vector<std::string>{"z", "n", "z2", "t 0.15"}));
    ran.clear();
    engine.Step(0.1);
    // Calls booked during the last frame come first, zz before tz because z ran before the call at
    // 0.15. The one due at 0.25 was booked long before but is due later.
    EXPECT_EQ(ran, (std::vector<std::string>{"zz", "tz", "t 0.25"}));
}
