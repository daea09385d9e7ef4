#include "platform/room/NetworkClock.h"

#include <algorithm>

namespace engine::room {

namespace {
// A few quick samples right after connecting, then one every couple of seconds.
constexpr std::size_t kQuickSamples = 5;
constexpr double kQuickInterval = 0.05;
constexpr double kInterval = 2.0;
}  // namespace

void NetworkClock::Start(double serverTime, double timeScale, double localNow) {
    started_ = true;
    scale_ = timeScale > 0 ? timeScale : 1;
    best_ = Reading{serverTime, localNow, 1e9};
    count_ = 0;
}

void NetworkClock::Sample(double localSent, double serverTime, double localNow) {
    double roundTrip = localNow - localSent;
    if (!started_ || roundTrip < 0) return;
    // The reply left the relay about half a round trip ago.
    Reading r{serverTime + scale_ * roundTrip / 2, localNow, roundTrip};
    recent_[count_ % kKept] = r;
    ++count_;
    PickBest();
}

void NetworkClock::PickBest() {
    std::size_t n = std::min(count_, kKept);
    const Reading* best = &recent_[0];
    for (std::size_t i = 1; i < n; ++i)
        if (recent_[i].roundTrip < best->roundTrip) best = &recent_[i];
    best_ = *best;
}

double NetworkClock::Estimate(double localNow) const { return best_.serverTime + scale_ * (localNow - best_.localTime); }

bool NetworkClock::WantsSample(double localNow) const {
    if (!started_) return false;
    double interval = count_ < kQuickSamples ? kQuickInterval : kInterval;
    return localNow - lastRequest_ >= interval;
}

}  // namespace engine::room
