#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crossrace::app {

// What the command line asks for.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<std::uint64_t> seed;
    std::optional<long> frames;
};

// Parses the arguments (without the program name). On a bad argument returns
// nullopt and puts the reason into `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string Usage();

}  // namespace crossrace::app
