#pragma once

#include <cstdint>

namespace engine {

// The one seedable source of chance for the whole process. The same seed gives
// the same sequence on every machine: the generator and the range mapping are
// our own, not the standard library's (whose distributions differ between
// implementations).
class Random {
public:
    static void InitState(std::uint64_t seed);
    static std::uint64_t Seed();

    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float Value();
    static std::uint64_t Next();
};

}  // namespace engine
