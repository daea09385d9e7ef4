#pragma once

#include <map>
#include <string>

namespace crossrace::relay {

// The relay's log: one line per event to stderr. Refusals of outside input
// go through Limited, which writes at most one line per kind every two
// seconds and counts the ones it kept back, so a flood cannot flood the log.
class Log {
public:
    void Info(const std::string& line);
    void Limited(const std::string& kind, double now, const std::string& line);
    bool quiet = false;  // tests and benchmarks

private:
    struct Kind {
        double last = -1e9;
        int held = 0;
    };
    std::map<std::string, Kind> kinds_;
};

}  // namespace crossrace::relay
