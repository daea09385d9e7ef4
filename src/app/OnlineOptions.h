#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine::cli {
class CommandLine;
}

namespace crossrace::app {

struct Options;

// What the command line asks of an online match.
struct OnlineOptions {
    bool enabled = false;                    // --online
    std::optional<double> stake;             // --stake S
    std::optional<std::string> name;         // --name NAME: the guest's display name
    std::optional<std::string> token;        // --token T: sign in with this token instead
    bool privateCreate = false;              // --private-create
    std::optional<std::string> privateJoin;  // --private-join CODE
    double speed = 1;                        // --speed K: the engine clock runs K times real time
    bool speedGiven = false;
    bool lobby = false;                      // --lobby: through the menu and lobby screens
    bool noBots = false;                     // --no-bots: the lobby's computer players off
    std::optional<std::string> watch;        // --watch CODE: a private room's running match, without a seat
    // --idle (for tests, not in the usage): connected, seated, and never plays,
    // so the relay's clock times the seat out.
    bool idle = false;
};

// Adds the online options to the command line.
void AddOnlineOptions(engine::cli::CommandLine& line, OnlineOptions& online);
// Checks that the online arguments go together with the rest.
bool CheckOnlineOptions(const Options& options, std::string& error);
std::string OnlineUsage();

// The stake as the room's "BetAmount" text: up to seven significant digits, no
// exponent, no trailing zeros (10, 12.5).
std::string StakeText(float stake);

}  // namespace crossrace::app
