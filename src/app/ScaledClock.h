#pragma once

#include <chrono>

#include "platform/core/Clock.h"

namespace crossrace::app {

// The real clock run `factor` times faster, for online matches played at
// speed (the relay's shared clock runs at the same factor).
class ScaledClock final : public engine::Clock {
public:
    explicit ScaledClock(double factor) : factor_(factor) {}
    double Now() override {
        return factor_ * std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool IsVirtual() const override { return false; }
    double factor() const { return factor_; }

private:
    double factor_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace crossrace::app
