#include "Log.h"

#include <cstdio>

namespace crossrace::relay {

namespace {
constexpr double kLimitedIntervalSeconds = 2;
}

void Log::Info(const std::string& line) {
    if (!quiet) std::fprintf(stderr, "crossrace-relay: %s\n", line.c_str());
}

void Log::Limited(const std::string& kind, double now, const std::string& line) {
    Kind& k = kinds_[kind];
    if (now - k.last < kLimitedIntervalSeconds) {
        ++k.held;
        return;
    }
    std::string text = line;
    if (k.held > 0) text += " (and " + std::to_string(k.held) + " more like it)";
    k.last = now;
    k.held = 0;
    Info(text);
}

}  // namespace crossrace::relay
