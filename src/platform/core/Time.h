#pragma once

#include <cstdint>

namespace engine {

// The clock of the frame being run. Set by the engine at the start of every
// frame; game code reads time only from here.
struct Time {
    static inline float deltaTime = 0;      // seconds since the previous frame
    static inline double time = 0;          // seconds since the engine started
    static inline std::uint64_t frameCount = 0;
};

}  // namespace engine
