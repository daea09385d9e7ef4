/*
 * Checks that the random generator repeats its sequence for a given seed and stays within the
 * bounds of its integer and float ranges.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/core/Random.h"

using engine::Random;

TEST(Random, TheSameSeedGivesTheSameSequence) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(Random::Range(1, 7));
        return v;
    };
    Random::InitState(42);
    auto a = draw();
    Random::InitState(42);
    EXPECT_EQ(draw(), a);
    Random::InitState(43);
    EXPECT_NE(draw(), a);
}

TEST(Random, RangesKeepTheirBounds) {
    Random::InitState(7);
    std::array<int, 6> seen{};
    for (int i = 0; i < 6000; ++i) {
        int v = Random::Range(1, 7);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++seen[v - 1];
        float f = Random::Range(0.5f, 2.0f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 2.0f);
    }
    // Six faces in 6000 draws average 1000 each, so 800 leaves room for chance.
    for (int n : seen) EXPECT_GT(n, 800);  // every face turns up
    // A range with equal ends is empty for integers, and the lower end is returned.
    EXPECT_EQ(Random::Range(5, 5), 5);
}
