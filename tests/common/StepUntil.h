#pragma once

#include <chrono>
#include <functional>

#include "platform/core/Engine.h"

namespace testing_support {

// Steps frames of the virtual clock until the condition holds or `seconds`
// of real time have passed (for replies that come over a real socket).
// Returns whether it held.
inline bool StepUntil(engine::Engine& engine, const std::function<bool()>& condition, double seconds = 5,
                      double frame = 1.0 / 60.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.Step(frame);
    }
    return true;
}

}  // namespace testing_support
