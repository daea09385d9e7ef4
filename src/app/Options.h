#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/InvitationOptions.h"
#include "app/OnlineOptions.h"

namespace crossrace::app {

// What the command line asks for.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool verbose = false;  // every log line on the terminal, not only the program's errors
    std::optional<std::uint64_t> seed;
    std::optional<long> frames;

    // A whole match without a window.
    std::optional<std::string> mode;  // Classic, Terminate, Raid, TeamBattle, Offline
    std::optional<int> seats;         // 2 to 4
    std::optional<std::string> opponents;  // bots or friends
    std::optional<std::string> bots;       // easy, normal or hard computer players
    bool autopilot = false;  // without --headless: the window plays by itself
    bool realtime = false;
    // Where the window's autopilot saves pictures of what it shows.
    std::optional<std::string> shots;
    std::optional<std::string> record;  // write the headless match's record to this file

    // A recorded match played again, in the window or headless.
    std::optional<std::string> replay;
    // An online match's record whose dice are checked against the relay's seed.
    std::optional<std::string> verify;

    // A match online, through the room service.
    OnlineOptions online;
    // Invitations to a private match over the chat service.
    InvitationOptions invitation;

    // A picture of a scene.
    std::optional<std::string> screenshot;  // PNG file to write
    std::optional<std::string> scene;
    // The picture's size in pixels; the canvas's (1080 x 1920) when not given.
    std::optional<int> width, height;

    bool IsMatch() const { return mode.has_value(); }
    bool IsOnlineMatch() const { return online.enabled; }
    // The window, played by its autopilot (a demonstration, a benchmark).
    bool IsWindowAutopilot() const { return autopilot && !headless; }
};

// Parses the arguments (without the program name). On a bad argument returns
// nullopt and puts the reason into `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string Usage();

}  // namespace crossrace::app
