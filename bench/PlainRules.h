#pragma once

#include <array>
#include <cstdint>

// The peer the rules core is measured against: the floor's four-seat Offline
// match of Normal computer players written out with plain arrays and nothing
// shared, the same rules and the same seeded draws in the same order. For the
// same seed it ends with the same scores as the core's floor.
namespace bench_peer {

struct Result {
    std::array<int, 4> score{};  // by screen position, as the ranking reads them
    int rolls = 0;
};

Result PlayFourBots(std::uint64_t seed);

}  // namespace bench_peer
