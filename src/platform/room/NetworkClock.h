#pragma once

#include <array>
#include <cstddef>

namespace engine::room {

// The relay's clock as this device estimates it from round trips. The relay
// answers each time request with its clock; half the round trip, run at the
// relay's time scale, is added on. Of the recent samples the one with the
// shortest round trip is trusted most, since a slow answer may have waited on
// either leg. Local times are real seconds of any steady clock.
class NetworkClock {
public:
    // The relay's clock and scale as the connection was accepted: a first
    // guess with an unknown round trip.
    void Start(double serverTime, double timeScale, double localNow);
    // The answer to a request sent at localSent.
    void Sample(double localSent, double serverTime, double localNow);
    bool Started() const { return started_; }
    std::size_t Samples() const { return count_; }
    // Seconds on the relay's clock now.
    double Estimate(double localNow) const;
    double RoundTrip() const { return best_.roundTrip; }
    double TimeScale() const { return scale_; }
    // Whether another request is due: quickly at first, then now and then.
    bool WantsSample(double localNow) const;
    void MarkRequested(double localNow) { lastRequest_ = localNow; }

private:
    struct Reading {
        double serverTime = 0;  // the relay's clock at localTime
        double localTime = 0;
        double roundTrip = 1e9;
    };
    static constexpr std::size_t kKept = 8;
    void PickBest();

    bool started_ = false;
    double scale_ = 1;
    Reading best_;
    std::array<Reading, kKept> recent_{};
    std::size_t count_ = 0;
    double lastRequest_ = -1e9;
};

}  // namespace engine::room
