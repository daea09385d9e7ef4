#pragma once

#include <chrono>

namespace engine {

// Where frame time comes from. The window runs on the real clock; headless runs
// and tests on the virtual one, which only moves when it is told to.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock was made.
    virtual double Now() = 0;
    virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
public:
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool IsVirtual() const override { return false; }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class VirtualClock final : public Clock {
public:
    double Now() override { return now_; }
    bool IsVirtual() const override { return true; }
    void Set(double t) { now_ = t; }

private:
    double now_ = 0;
};

}  // namespace engine
