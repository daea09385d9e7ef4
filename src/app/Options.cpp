#include "app/Options.h"

#include <type_traits>

#include "platform/cli/CommandLine.h"
#include "state/BotStrength.h"
#include "state/Enumerations.h"

namespace crossrace::app {

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    engine::cli::CommandLine line([](const std::string& a) { return "unknown argument '" + a + "'"; });
    auto wholeNumber = [&](const char* name, auto& out) {
        line.Value(name, "a number", [name, &out](const std::string& v) -> std::string {
            std::remove_reference_t<decltype(*out)> n = 0;
            if (!engine::cli::ParseNumber(v, n) || n < 0)
                return std::string(name) + " needs a whole number from 0 up, not '" + v + "'";
            out = n;
            return "";
        });
    };
    auto fileName = [&](const char* name, std::optional<std::string>& out, const char* what = "a file name") {
        line.Value(name, what, [name, what, &out](const std::string& v) -> std::string {
            if (v.empty()) return std::string(name) + " needs " + what;
            out = v;
            return "";
        });
    };
    line.Flag("-h,--help", o.help);
    line.Flag("--version", o.version);
    line.Flag("--verbose", o.verbose);
    line.Flag("--headless", o.headless);
    line.Flag("--autopilot", o.autopilot);
    line.Flag("--realtime", o.realtime);
    wholeNumber("--seed", o.seed);
    wholeNumber("--frames", o.frames);
    line.Value("--seats", "a number", [&](const std::string& v) -> std::string {
        int seats = 0;
        if (!engine::cli::ParseNumber(v, seats) || seats < 0)
            return "--seats needs a whole number from 0 up, not '" + v + "'";
        if (seats < 2 || seats > 4) return "--seats must be 2, 3 or 4, not " + std::to_string(seats);
        o.seats = seats;
        return "";
    });
    line.Value("--mode", "one of Classic, Terminate, Raid, TeamBattle, Offline",
               [&](const std::string& v) -> std::string {
                   if (!SelectedGameModeFromString(v))
                       return "--mode must be one of Classic, Terminate, Raid, TeamBattle, Offline, not '" + v + "'";
                   o.mode = v;
                   return "";
               });
    line.Value("--opponents", "bots or friends", [&](const std::string& v) -> std::string {
        if (v != "bots" && v != "friends") return "--opponents must be bots or friends, not '" + v + "'";
        o.opponents = v;
        return "";
    });
    line.Value("--bots", "easy, normal or hard", [&](const std::string& v) -> std::string {
        if (!BotStrengthFromString(v)) return "--bots must be easy, normal or hard, not '" + v + "'";
        o.bots = v;
        return "";
    });
    fileName("--verify", o.verify, "a record file");
    fileName("--record", o.record);
    fileName("--replay", o.replay);
    fileName("--screenshot", o.screenshot);
    fileName("--shots", o.shots, "a folder");
    line.Value("--size", "a size such as 1920x1080", [&](const std::string& v) -> std::string {
        auto x = v.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !engine::cli::ParseNumber(v.substr(0, x), w) ||
            !engine::cli::ParseNumber(v.substr(x + 1), h) || w < 100 || h < 100 || w > 8192 || h > 8192)
            return "--size needs WIDTHxHEIGHT in pixels, each from 100 to 8192, not '" + v + "'";
        o.width = w;
        o.height = h;
        return "";
    });
    line.Value("--scene", "a scene name", [&](const std::string& v) {
        o.scene = v;
        return std::string();
    });
    AddOnlineOptions(line, o.online);
    AddInvitationOptions(line, o.invitation);
    if (!line.Parse(args, error)) return std::nullopt;

    if (!CheckOnlineOptions(o, error)) return std::nullopt;
    if (!CheckInvitationOptions(o, error)) return std::nullopt;

    if (o.verify && args.size() != 2) {
        error = "--verify checks a record's dice; it takes nothing else";
        return std::nullopt;
    }
    if (o.replay && (o.mode || o.frames || o.screenshot || o.scene || o.record)) {
        error = "--replay plays a recorded match; it takes only --headless";
        return std::nullopt;
    }
    if (o.record && (!o.headless || !o.mode)) {
        error = "--record works only with --headless --mode";
        return std::nullopt;
    }
    if (o.bots && (!o.headless || !o.mode)) {
        error = "--bots works only with --headless --mode";
        return std::nullopt;
    }
    bool matchFlag = o.seats || o.opponents || o.autopilot || o.realtime;
    if (o.shots && !o.IsWindowAutopilot()) {
        error = "--shots saves what the window's autopilot shows: it needs --autopilot without --headless";
        return std::nullopt;
    }
    // The window's autopilot plays a match of --mode (online with --online) as a person would.
    bool windowMatch = o.IsWindowAutopilot() && !o.frames && !o.screenshot && !o.opponents && !o.realtime;
    if ((o.frames || o.mode || matchFlag || o.screenshot) && !o.headless && !windowMatch) {
        error = "--frames, --mode, --seats, --opponents, --autopilot, --realtime and --screenshot work only with "
                "--headless";
        return std::nullopt;
    }
    if (matchFlag && !o.mode) {
        error = "--seats, --opponents, --autopilot and --realtime need --mode";
        return std::nullopt;
    }
    if (o.mode) {
        if (!o.seats) o.seats = 4;
        if (!o.opponents) o.opponents = "bots";
        if (o.bots && *o.opponents != "bots") {
            error = "--bots sets how the computer plays; it needs --opponents bots";
            return std::nullopt;
        }
        if (*o.mode != "Offline" && *o.opponents != "bots") {
            error = "--mode " + *o.mode + " is played only against bots (--opponents bots)";
            return std::nullopt;
        }
        if (o.screenshot || o.scene || o.frames) {
            error = "--mode plays a match to its end; it cannot be combined with --screenshot, --scene or --frames";
            return std::nullopt;
        }
    }
    if (o.screenshot && !o.scene) {
        error = "--screenshot needs --scene NAME";
        return std::nullopt;
    }
    if (o.scene && !o.screenshot) {
        error = "--scene works only with --screenshot";
        return std::nullopt;
    }
    if (o.width && !o.screenshot) {
        error = "--size works only with --screenshot";
        return std::nullopt;
    }
    return o;
}

std::string Usage() {
    return "usage: crossrace [--seed N] [--verbose]\n"
           "       crossrace --autopilot --mode M [--seats N] [--shots DIR] [online options]\n"
           "       crossrace --headless --frames N [--seed N]\n"
           "       crossrace --headless --mode M [--seats N] [--opponents bots|friends] [--seed N]\n"
           "                 [--bots easy|normal|hard] [--autopilot] [--realtime] [--record FILE]\n"
           "       crossrace --replay FILE [--headless]\n"
           "       crossrace --verify FILE\n"
           "       crossrace --headless --screenshot FILE --scene NAME [--size WxH] [--frames N] [--seed N]\n" +
           OnlineUsage() + InvitationUsage() +
           "\n"
           "  --seed N          seed the game's source of chance, so a run can be replayed\n"
           "  --headless        run without a window\n"
           "  --frames N        run N frames (of the start scene, or before the screenshot)\n"
           "  --mode M          play a whole match: Classic, Terminate, Raid, TeamBattle or Offline\n"
           "  --seats N         2, 3 or 4 seats (default 4)\n"
           "  --opponents K     bots or friends (default bots; friends only in Offline mode)\n"
           "  --bots S          how well the computer plays: easy, normal (default) or hard\n"
           "  --autopilot       play the local seats by clicking as a person would; without --headless the\n"
           "                    window plays a match of --mode by itself (with --online through the\n"
           "                    menu and the lobby), as a demonstration\n"
           "  --shots DIR       save pictures of what the window's autopilot shows in DIR\n"
           "  --realtime        run the match at the speed of the clock instead of fast forward\n"
           "  --record FILE     write the match's record (what decided it) to FILE; online, with the\n"
           "                    relay's dice, for --verify\n"
           "  --replay FILE     play a recorded match again: in the window (Space pauses, Right steps,\n"
           "                    Up and Down or 1, 2, 3 set the speed 1x, 4x, 16x) or with --headless\n"
           "                    printing what a live headless run prints; matches played in the window\n"
           "                    are recorded in $XDG_STATE_HOME/crossrace/matches (the last 50)\n"
           "  --verify FILE     check an online match's record: the relay's revealed seed must hash to\n"
           "                    the commitment it announced and give every roll (exit 1 names the roll\n"
           "                    that does not follow)\n"
           "  --screenshot FILE write a PNG picture of a scene\n"
           "  --scene NAME      the scene to picture: start, login, menu, offlineplay, \"Terminate Mode\"\n"
           "  --online          play the match through the room service with the players of a room\n"
           "  --stake S         the stake of the room to look for (default 0)\n"
           "  --name NAME       sign in as a new guest of that name (default: a name the service picks)\n"
           "  --token T         sign in with this token of crossrace-web instead\n"
           "  --private-create  make a private room, print its six-digit code and wait for the players\n"
           "  --private-join C  join the private room with code C\n"
           "  --speed K         run the clock K times real time, waits and timers included (default 1)\n"
           "  --lobby           go through the menu and the lobby's screens by clicking, as a person would\n"
           "  --no-bots         switch off the lobby's computer players for a room that stays short\n"
           "  --invite ID       invite the player with that id to the private room, over the chat service\n"
           "  --accept-invitation  wait for an invitation over the chat service, accept it and play\n"
           "  --size WxH        the picture's size in pixels (default 1080x1920); a wide one shows a\n"
           "                    match in its wide layout\n"
           "  --verbose         show every log line on the terminal (by default only the program's errors)\n"
           "  --version         print the version\n"
           "  --help            print this text\n";
}

}  // namespace crossrace::app
