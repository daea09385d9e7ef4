#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace crossrace::web {

// How often a kind of request may come from one key (an address, a name, an
// account): burst at once, then one each refillSeconds.
struct Rate {
    double burst = 10;
    double refillSeconds = 1;
};

// Token buckets by key. The table is bounded: when full, buckets that have
// refilled (and so carry no memory of anything) are dropped first, and if
// none has, a new key is refused, so a flood of fresh keys cannot grow it.
class Budget {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Budget(Rate rate, std::size_t maxKeys = 100'000) : rate_(rate), maxKeys_(maxKeys) {}

    // Takes one; 0 when allowed, else whole seconds until one is free.
    int Take(const std::string& key, Clock::time_point now = Clock::now());
    // Gives back one taken for an outcome that turned out not to count.
    void Refund(const std::string& key);
    // Whether one could be taken, without taking it.
    int Peek(const std::string& key, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double Refilled(const Bucket& b, Clock::time_point now) const;
    int Wait(double tokens) const;
    void Prune(Clock::time_point now);

    Rate rate_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace crossrace::web
