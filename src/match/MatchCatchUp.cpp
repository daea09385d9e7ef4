#include "match/MatchCatchUp.h"

#include <algorithm>

namespace crossrace {

void MatchCatchUp::Run(const std::function<void()>& step) {
    ++depth_;
    step();
    if (depth_ == 1) {
        // Due order as a live board would meet them; a call may add more.
        while (!calls_.empty()) {
            auto first = std::min_element(calls_.begin(), calls_.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            Call call = std::move(*first);
            calls_.erase(first);
            now_ = std::max(now_, call.due);
            call.fn();
        }
    }
    --depth_;
}

void MatchCatchUp::Later(double delay, std::function<void()> fn) {
    calls_.push_back({now_ + std::max(0.0, delay), next_++, std::move(fn)});
}

}  // namespace crossrace
