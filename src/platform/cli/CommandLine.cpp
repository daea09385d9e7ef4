#include "platform/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <map>

namespace engine::cli {

namespace {
// Carries an option's own message out of CLI11, past its wording.
struct Refused {
    std::string message;
};
}  // namespace

struct CommandLine::Parser {
    CLI::App app;
    Unknown unknown;
    std::map<std::string, std::string> needs;  // option name -> what its value is
};

CommandLine::CommandLine(Unknown unknown) : parser_(std::make_unique<Parser>()) {
    parser_->unknown = std::move(unknown);
    // Each program prints its own usage text for --help.
    parser_->app.set_help_flag();
    // Arguments nobody asked for are kept, so that they are reported in the program's words.
    parser_->app.allow_extras();
}

CommandLine::~CommandLine() = default;

void CommandLine::Flag(const std::string& names, bool& out) {
    Flag(names, [&out] { out = true; });
}

void CommandLine::Flag(const std::string& names, std::function<void()> seen) {
    parser_->app.add_flag_callback(names, std::move(seen))->trigger_on_parse();
}

void CommandLine::Value(const std::string& name, std::string what, Take take) {
    parser_->needs[name] = std::move(what);
    parser_->app
        .add_option_function<std::string>(name,
                                          [take = std::move(take)](const std::string& value) {
                                              if (std::string why = take(value); !why.empty())
                                                  throw Refused{std::move(why)};
                                          })
        ->trigger_on_parse();
}

bool CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    auto& app = parser_->app;
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const Refused& r) {
        error = r.message;
        return false;
    } catch (const CLI::ArgumentMismatch& e) {
        // A value is missing only when the arguments run out, so it is the last one's.
        std::string name = args.empty() ? "" : args.back().substr(0, args.back().find('='));
        auto it = parser_->needs.find(name);
        error = it != parser_->needs.end() ? name + " needs " + it->second : e.what();
        return false;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    if (auto extra = app.remaining(); !extra.empty()) {
        error = parser_->unknown(extra.front());
        return false;
    }
    return true;
}

}  // namespace engine::cli
