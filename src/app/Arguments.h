#pragma once

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

namespace crossrace::app {

// The whole text as a number of type T; false for anything more or less.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The value that follows args[i] (i moves onto it), or null with the error
// "<option> needs <what>" when the command line ends first.
inline const std::string* NextArgument(const std::vector<std::string>& args, std::size_t& i, const char* what,
                                       std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs " + what;
        return nullptr;
    }
    return &args[++i];
}

}  // namespace crossrace::app
