#include "app/OnlineOptions.h"

#include <cmath>
#include <cstdio>

#include "app/Options.h"
#include "platform/cli/CommandLine.h"

namespace crossrace::app {

namespace {
constexpr double kMaxSpeed = 100;
// The largest stake has seven digits, 1000000, which is as many as StakeText prints without an
// exponent.
constexpr double kMaxStake = 1e6;

// The code stays text, so "012345" passes and keeps its leading zero.
bool IsCode(const std::string& s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ParseDecimal(const std::string& text, double& out) {
    return engine::cli::ParseNumber(text, out) && std::isfinite(out);
}
}  // namespace

void AddOnlineOptions(engine::cli::CommandLine& line, OnlineOptions& online) {
    line.Flag("--online", online.enabled);
    line.Flag("--lobby", online.lobby);
    line.Flag("--no-bots", online.noBots);
    line.Flag("--idle", online.idle);
    line.Flag("--private-create", online.privateCreate);
    line.Value("--private-join", "a six-digit code", [&](const std::string& v) -> std::string {
        if (!IsCode(v)) return "--private-join needs a code of six digits, not '" + v + "'";
        online.privateJoin = v;
        return "";
    });
    line.Value("--watch", "a six-digit code", [&](const std::string& v) -> std::string {
        if (!IsCode(v)) return "--watch needs a private room's code of six digits, not '" + v + "'";
        online.watch = v;
        return "";
    });
    line.Value("--stake", "an amount", [&](const std::string& v) -> std::string {
        double stake = 0;
        if (!ParseDecimal(v, stake) || stake < 0 || stake > kMaxStake)
            return "--stake needs an amount from 0 to 1000000, not '" + v + "'";
        online.stake = stake;
        return "";
    });
    line.Value("--name", "a display name", [&](const std::string& v) {
        online.name = v;
        return std::string();
    });
    line.Value("--token", "a sign-in token", [&](const std::string& v) -> std::string {
        if (v.empty()) return "--token needs a sign-in token";
        online.token = v;
        return "";
    });
    line.Value("--speed", "a factor", [&](const std::string& v) -> std::string {
        double speed = 0;
        if (!ParseDecimal(v, speed) || speed <= 0 || speed > kMaxSpeed)
            return "--speed needs a factor above 0 and up to 100, not '" + v + "'";
        online.speed = speed;
        online.speedGiven = true;
        return "";
    });
}

bool CheckOnlineOptions(const Options& o, std::string& error) {
    const OnlineOptions& on = o.online;
    bool onlineFlag =
        on.stake || on.name || on.token || on.privateCreate || on.privateJoin || on.speedGiven || on.lobby || on.noBots ||
        on.watch;
    if (onlineFlag && !on.enabled) {
        error = "--stake, --name, --token, --private-create, --private-join, --watch, --speed, --lobby and --no-bots "
                "need --online";
        return false;
    }
    if (on.idle && !on.enabled) {
        error = "--idle needs --online";
        return false;
    }
    if (on.noBots && !on.lobby) {
        error = "--no-bots is the lobby's setting: it needs --lobby";
        return false;
    }
    if (!on.enabled) return true;
    if ((!o.headless && !o.IsWindowAutopilot()) || !o.mode) {
        error = "--online plays a whole match: it needs --headless and --mode";
        return false;
    }
    if (on.watch && (on.privateCreate || on.privateJoin || on.stake || on.lobby)) {
        error = "--watch follows a match without a seat: it takes no room, stake or lobby of its own";
        return false;
    }
    if (*o.mode == "Offline") {
        error = "--online needs a mode played online: Classic, Terminate, Raid or TeamBattle";
        return false;
    }
    if ((o.opponents && *o.opponents != "bots") || o.bots) {
        error = "--online plays against the players of the room; --opponents and --bots do not go with it";
        return false;
    }
    if (on.privateCreate && on.privateJoin) {
        error = "--private-create and --private-join do not go together";
        return false;
    }
    if (on.name && on.token) {
        error = "--name signs in as a new guest; a --token already names its player";
        return false;
    }
    return true;
}

std::string OnlineUsage() {
    return "       crossrace --headless --online --mode M [--seats N] [--stake S] [--name NAME | --token T]\n"
           "                 [--private-create | --private-join CODE] [--speed K] [--seed N] [--autopilot]\n"
           "                 [--lobby [--no-bots]]\n"
           "       crossrace --headless --online --mode M --watch CODE [--name NAME | --token T] [--speed K]\n";
}

// Seven digits hide the rounding of a float: 0.1f widened to double is about 0.100000001, and
// prints as "0.1".
std::string StakeText(float stake) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(stake));
    return text;
}

}  // namespace crossrace::app
