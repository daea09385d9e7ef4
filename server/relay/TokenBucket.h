#pragma once

#include <algorithm>

namespace crossrace::relay {

// Allowance that refills at `rate` per second up to `burst`; each Take spends
// one. Time comes from the caller, so tests and the loop share one clock.
class TokenBucket {
public:
    TokenBucket(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}

    bool Take(double now, double cost = 1) {
        Refill(now);
        if (tokens_ < cost) return false;
        tokens_ -= cost;
        return true;
    }
    // Back to its whole burst, as a new one would be.
    bool Full(double now) {
        Refill(now);
        return tokens_ >= burst_;
    }

private:
    void Refill(double now) {
        if (last_ >= 0 && now > last_) tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
        last_ = std::max(last_, now);
    }

    double rate_;
    double burst_;
    double tokens_;
    double last_ = -1;
};

// Strikes that fade over time; Add says whether the total passed the limit.
class Strikes {
public:
    Strikes(double limit, double fadePerSecond) : limit_(limit), fade_(fadePerSecond) {}

    bool Add(double now, double amount) {
        if (last_ >= 0 && now > last_) total_ = std::max(0.0, total_ - (now - last_) * fade_);
        last_ = std::max(last_, now);
        total_ += amount;
        return total_ > limit_;
    }

private:
    double limit_;
    double fade_;
    double total_ = 0;
    double last_ = -1;
};

}  // namespace crossrace::relay
