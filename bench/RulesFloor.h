#pragma once

#include <array>
#include <cstdint>

// The floor the whole-match benchmark is measured against: a four-seat
// Offline match of Normal computer players played by the rules core alone,
// with the same seeded draws in the same order as the game and no engine (no
// objects, components, routines, tweens or events). For the same seed it ends
// with the same scores as the game.
namespace bench_floor {

struct Result {
    std::array<int, 4> score{};  // by screen position, as the ranking reads them
    int rolls = 0;
};

Result PlayFourBots(std::uint64_t seed);

}  // namespace bench_floor
