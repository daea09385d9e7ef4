/*
 * Serves random numbers from one generator shared by the whole process, built on first use with
 * seed 0 and restarted by InitState. Integer and float draws advance the same four state words, so
 * one extra draw shifts all later results. Replaying a sequence takes the same seed and the same
 * order of calls.
 */
#include "platform/core/Random.h"

namespace engine {

namespace {
// xoshiro256** seeded through splitmix64.
struct Generator {
    std::uint64_t s[4];
    std::uint64_t seed = 0;

    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void Seed(std::uint64_t value) {
        seed = value;
        std::uint64_t x = value;
        // Mixing leaves at most one word zero; an all-zero state would yield zeros forever.
        for (auto& w : s) w = SplitMix(x);
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        // Must be taken before s[1] changes below.
        std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

Generator& Gen() {
    static Generator g = [] {
        Generator x;
        x.Seed(0);
        return x;
    }();
    return g;
}
}  // namespace

void Random::InitState(std::uint64_t seed) { Gen().Seed(seed); }

std::uint64_t Random::Seed() { return Gen().seed; }

std::uint64_t Random::Next() { return Gen().Next(); }

int Random::Range(int minInclusive, int maxExclusive) {
    // Uses no draw, so the sequence does not advance.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting: INT_MIN to INT_MAX spans 4294967295, too much for an int.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // For span 10, UINT64_MAX % 10 is 5, so the six highest values are drawn again.
    std::uint64_t r;
    do r = Gen().Next();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::Value() {
    // 24 random bits over [0, 1], both ends reachable.
    return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace engine
