#pragma once

#include "platform/http/HttpRequest.h"

namespace crossrace {

// How long to wait before trying a failed web request again: 0.5 s, doubling
// up to 30 s (or a shorter ceiling), each wait drawn between half and all of that from the engine's
// seeded random source, so that many clients do not retry in step.
class Backoff {
public:
    static constexpr double kFirst = 0.5;
    static constexpr double kLongest = 30.0;

    // A request the player waits on may keep its waits shorter.
    explicit Backoff(double longest = kLongest) : longest_(longest) {}

    // The next wait, in seconds.
    double Next();
    int attempts() const { return attempts_; }

    // Worth trying again: no reply at all, a time-out or throttling (408,
    // 429), or a fault on the service's side (5xx). Any other refusal would
    // only be refused again.
    static bool ShouldRetry(const engine::http::Response& reply);

private:
    double longest_;
    int attempts_ = 0;
};

}  // namespace crossrace
