#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Callback.h"

using engine::Callback;

TEST(Callback, SubscribersRunInOrderAndCanBeRemoved) {
    Callback<int> cb;
    std::vector<int> seen;
    cb(1);  // nobody listens: nothing happens
    auto first = cb += [&](int v) { seen.push_back(v * 10); };
    cb += [&](int v) { seen.push_back(v * 100); };
    cb(2);
    first.Release();
    cb(3);
    EXPECT_EQ(seen, (std::vector<int>{20, 200, 300}));
}

TEST(Callback, ChangesDuringACallApplyAsDocumented) {
    Callback<> cb;
    std::vector<int> seen;
    engine::Connection second;
    cb += [&] {
        seen.push_back(1);
        second.Release();                   // removed before its turn: not called
        cb += [&] { seen.push_back(3); };   // added now: waits for the next call
    };
    second = cb += [&] { seen.push_back(2); };
    cb();
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(Callback, ACallFromInsideASubscriberRunsThoseAddedBeforeItAndOrderHolds) {
    Callback<> cb;
    std::vector<int> seen;
    bool nested = false;
    cb += [&] {
        seen.push_back(1);
        if (nested) return;
        nested = true;
        cb += [&] {
            seen.push_back(2);
            cb += [&] { seen.push_back(4); };  // added inside the inner call
        };
        cb();  // runs 1 and the 2 just added
        cb += [&] { seen.push_back(3); };
    };
    cb();
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
    seen.clear();
    nested = true;
    cb();  // 2 adds one more 4 as it runs, for the next call
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(cb.Count(), 5u);
}

TEST(Callback, ACopyHasNoSubscribers) {
    Callback<> cb;
    int n = 0;
    cb += [&] { ++n; };
    Callback<> copy = cb;
    copy();
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(copy.HasSubscribers());
}

namespace {
// A subscriber that keeps its subscription, as a component does.
struct Listener {
    explicit Listener(Callback<>& cb, int& calls) { kept += cb += [this, &calls] { ++calls; }; }
    engine::Subscriptions kept;
};
}  // namespace

TEST(Subscription, ADestroyedSubscriberIsNeverCalled) {
    Callback<> cb;
    int calls = 0;
    auto listener = std::make_unique<Listener>(cb, calls);
    cb();
    listener.reset();
    cb();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cb.HasSubscribers());

    // Destroyed by an earlier subscriber of the same call, before its turn.
    engine::Subscription first = cb += [&] { listener.reset(); };
    listener = std::make_unique<Listener>(cb, calls);
    cb();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(listener);
}

TEST(Subscription, OutlivingItsCallbackOrMovedItStaysSafe) {
    int calls = 0;
    std::optional<Callback<>> cb(std::in_place);
    engine::Subscription kept = *cb += [&] { ++calls; };
    engine::Subscription moved = std::move(kept);  // the moved-from one ends nothing
    kept = engine::Subscription();
    (*cb)();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(moved);
    cb.reset();
    EXPECT_FALSE(moved);
    moved.Release();  // the callback is gone: nothing to reach
}
