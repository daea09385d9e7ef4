#include "Budget.h"

#include <algorithm>
#include <cmath>

namespace crossrace::web {

double Budget::Refilled(const Bucket& b, Clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - b.at).count();
    return std::min(rate_.burst, b.tokens + std::max(0.0, seconds) / rate_.refillSeconds);
}

int Budget::Wait(double tokens) const {
    return std::max(1, static_cast<int>(std::ceil((1.0 - tokens) * rate_.refillSeconds)));
}

void Budget::Prune(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();)
        it = Refilled(it->second, now) >= rate_.burst ? buckets_.erase(it) : std::next(it);
}

int Budget::Take(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) Prune(now);
        if (buckets_.size() >= maxKeys_) return Wait(0);
        it = buckets_.emplace(key, Bucket{rate_.burst, now}).first;
    }
    double tokens = Refilled(it->second, now);
    if (tokens < 1.0) return Wait(tokens);
    it->second = {tokens - 1.0, now};
    return 0;
}

void Budget::Refund(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it != buckets_.end()) it->second.tokens = std::min(rate_.burst, it->second.tokens + 1.0);
}

int Budget::Peek(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) return 0;
    double tokens = Refilled(it->second, now);
    return tokens < 1.0 ? Wait(tokens) : 0;
}

}  // namespace crossrace::web
