#include "app/Options.h"

#include <charconv>

namespace crossrace::app {

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}
}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seed") {
            auto* v = value("a number");
            if (!v) return std::nullopt;
            std::uint64_t seed = 0;
            if (!ParseNumber(*v, seed)) {
                error = "--seed needs a whole number from 0 up, not '" + *v + "'";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (a == "--frames") {
            auto* v = value("a number");
            if (!v) return std::nullopt;
            long frames = 0;
            if (!ParseNumber(*v, frames) || frames < 0) {
                error = "--frames needs a whole number from 0 up, not '" + *v + "'";
                return std::nullopt;
            }
            o.frames = frames;
        } else {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.frames && !o.headless) {
        error = "--frames works only with --headless";
        return std::nullopt;
    }
    return o;
}

std::string Usage() {
    return "usage: crossrace [--seed N]\n"
           "       crossrace --headless --frames N [--seed N]\n"
           "\n"
           "  --seed N       seed the game's source of chance, so a run can be replayed\n"
           "  --headless     run without a window\n"
           "  --frames N     with --headless: run N frames from the start scene and exit\n"
           "  --version      print the version\n"
           "  --help         print this text\n";
}

}  // namespace crossrace::app
