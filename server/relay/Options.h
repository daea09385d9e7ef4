#pragma once

#include <string>
#include <vector>

#include "Relay.h"

namespace crossrace::relay {

// The command line of crossrace-relay.
struct Options {
    RelayConfig config;
    bool help = false;
    bool quiet = false;
};

// Reads the arguments (without the program name); false with a message.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* UsageText();

}  // namespace crossrace::relay
