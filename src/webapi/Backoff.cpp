#include "webapi/Backoff.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"

namespace crossrace {

double Backoff::Next() {
    double ceiling = std::min(longest_, kFirst * std::pow(2.0, std::min(attempts_, 16)));
    ++attempts_;
    return ceiling * engine::Random::Range(0.5f, 1.0f);
}

bool Backoff::ShouldRetry(const engine::http::Response& reply) {
    if (reply.ok) return false;
    long s = reply.status;
    return s == 0 || s == 408 || s == 429 || s >= 500;
}

}  // namespace crossrace
