#include <gtest/gtest.h>

#include "Budget.h"

using crossrace::web::Budget;
using crossrace::web::Rate;
using namespace std::chrono_literals;

// The burst is there at once, then one comes back each refill period; the
// answer to a refusal is how long to wait.
TEST(Budget, BurstThenRefillWithTheWaitToSay) {
    Budget b(Rate{3, 2});
    auto t = Budget::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Take("a", t), 0) << i;
    EXPECT_EQ(b.Take("a", t), 2);
    EXPECT_EQ(b.Take("a", t + 1500ms), 1);
    EXPECT_EQ(b.Take("a", t + 2s), 0);
    EXPECT_EQ(b.Take("b", t), 0) << "keys are apart";
    b.Refund("a");
    EXPECT_EQ(b.Take("a", t + 2s), 0) << "a refund gives one back";
    EXPECT_GT(b.Peek("a", t + 2s), 0);
}

// A flood of fresh keys cannot grow the table: full of spent buckets, a new
// key is refused; once they have refilled they are forgotten to make room.
TEST(Budget, TableOfKeysIsBounded) {
    Budget b(Rate{1, 10}, 2);
    auto t = Budget::Clock::time_point{} + 1h;
    EXPECT_EQ(b.Take("a", t), 0);
    EXPECT_EQ(b.Take("b", t), 0);
    EXPECT_GT(b.Take("c", t), 0);
    EXPECT_EQ(b.Take("c", t + 10s), 0);
}
