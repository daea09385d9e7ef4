// crossrace-relay: the room service for online play.
#include <csignal>
#include <chrono>
#include <cstdio>

#include "Options.h"
#include "Relay.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t drainRequested = 0;
void RequestStop(int) { stopRequested = 1; }
// SIGUSR1: take no new rooms, finish the matches, then stop.
void RequestDrain(int) { drainRequested = 1; }

// Seconds from the steady clock, so that setting the system's time cannot make deadlines jump.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace crossrace::relay;
    Options options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "crossrace-relay: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    Relay relay(options.config);
    relay.log.quiet = options.quiet;
    if (!relay.Start(Now(), &error)) {
        std::fprintf(stderr, "crossrace-relay: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, RequestDrain);

    const auto& ports = relay.Ports();
    std::string where = options.config.host + ":" + std::to_string(ports.front());
    if (ports.size() > 1) where += " to " + std::to_string(ports.back());
    std::printf("crossrace-relay listening on %s%s\n", where.c_str(),
                options.config.checkTokens ? "" : " (development: no token check)");
    std::fflush(stdout);

    while (!stopRequested) {
        if (drainRequested) relay.Drain();
        if (relay.Draining() && relay.RoomCount() == 0) break;
        double now = Now();
        relay.Wait(relay.NextDeadline(now) - now);
        relay.Update(Now());
    }
    relay.Shutdown();
    return 0;
}
