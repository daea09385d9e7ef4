#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace crossrace {

// Brings a board to the present at once: while a catch-up runs, the match's
// waits end as soon as they begin, its delayed calls run in the order they
// would have come due, pawns land without walking, and nothing sounds or pops
// up. The same code as a live match runs, so the board ends where every other
// device's board stands.
class MatchCatchUp {
public:
    static bool Active() { return depth_ > 0; }

    // Applies `step` (one event of the log) at once, with everything it sets
    // off; nested calls join the running one.
    static void Run(const std::function<void()>& step);
    // A delayed call of the match while catching up: after `delay` seconds of
    // the catch-up's own clock, in due order, before Run returns.
    static void Later(double delay, std::function<void()> fn);

private:
    struct Call {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    static inline int depth_ = 0;
    static inline double now_ = 0;
    static inline std::uint64_t next_ = 0;
    static inline std::vector<Call> calls_;
};

}  // namespace crossrace
