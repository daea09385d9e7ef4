#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Random.h"
#include "webapi/Backoff.h"

using crossrace::Backoff;

TEST(Backoff, WaitsDoubleFromHalfASecondUpToThirtyWithJitter) {
    engine::Random::InitState(3);
    Backoff backoff;
    double ceiling = 0.5;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        double wait = backoff.Next();
        EXPECT_GE(wait, ceiling / 2);
        EXPECT_LE(wait, ceiling);
        ceiling = std::min(30.0, ceiling * 2);
    }
    // The same seed draws the same waits.
    auto draw = [] {
        engine::Random::InitState(3);
        Backoff b;
        std::vector<double> waits;
        for (int i = 0; i < 5; ++i) waits.push_back(b.Next());
        return waits;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(Backoff, RetriesOnlyWhatMaySucceedLater) {
    struct Case {
        long status;
        bool retry;
    } cases[] = {{0, true},    {408, true},  {429, true},  {500, true},  {503, true},
                 {400, false}, {401, false}, {403, false}, {404, false}, {413, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        engine::http::Response reply;
        reply.status = c.status;
        EXPECT_EQ(Backoff::ShouldRetry(reply), c.retry);
    }
    engine::http::Response ok;
    ok.ok = true;
    ok.status = 200;
    EXPECT_FALSE(Backoff::ShouldRetry(ok));
}
