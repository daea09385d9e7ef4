#pragma once

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace engine::cli {

// The whole text as a number of type T; false for anything more or less.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The options of one program's command line, read by CLI11. Each option's
// action runs as the option is read, so the first bad argument is the one
// reported, in the wording the program has always used.
class CommandLine {
  public:
    // Takes an option's value; returns why it is refused, or "" when taken.
    using Take = std::function<std::string(const std::string& value)>;
    // The message for an argument nobody asked for.
    using Unknown = std::function<std::string(const std::string& argument)>;

    explicit CommandLine(Unknown unknown = [](const std::string& a) { return "unknown option " + a; });
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // NAMES is CLI11's list, e.g. "-h,--help".
    void Flag(const std::string& names, bool& out);
    void Flag(const std::string& names, std::function<void()> seen);
    // An option with one value; a missing value is "<name> needs <what>".
    void Value(const std::string& name, std::string what, Take take);
    void Value(const std::string& name, Take take) { Value(name, "a value", std::move(take)); }

    // Reads the arguments (without the program name); false with a message.
    bool Parse(const std::vector<std::string>& args, std::string& error);

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

}  // namespace engine::cli
