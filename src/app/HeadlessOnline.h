#pragma once

#include <optional>
#include <string>

#include "app/GuestSignIn.h"

namespace engine {
class Engine;
namespace room {
class RoomClient;
}
}  // namespace engine

namespace crossrace::app {

class MatchObserver;
struct OnlineOptions;

// Game seconds after which an online match that has not ended is stuck.
constexpr double kGiveUpAfter = 6 * 3600;

// A headless online run is not the player's: preferences stay in memory, the
// log stays off the terminal, and standard output goes out line by line so
// that other programs (and the tests) follow the match as it goes.
void BeginHeadlessOnlineRun();

// Signs the run in as the login screen would: with the given token, or as a
// new guest, whose account the preferences keep; the token and "login" too.
// Returns who signed in (only the token with --token), or nullopt with the
// reason in `error`.
std::optional<SignedIn> SignInForRun(const OnlineOptions& online, std::string& error);

// Ends a run that failed: what has been printed goes out, the reason goes to
// standard error. Returns the exit status.
int FailRun(const std::string& why);

// Waits for the relay's traffic until the engine's next due time, at most one
// short frame of real time.
void WaitForNextFrame(engine::Engine& engine, engine::room::RoomClient& room, double speed);

// The watcher of a match that has started on the board: it prints the digests
// and, with autopilot, plays the local seats.
MatchObserver* WatchMatch(engine::Engine& engine, bool autopilot);

// The match is over: its last events, the ranking, and goodbye to the room and
// the service, so the others hear of it at once. Returns the exit status.
int EndOnlineMatch(engine::Engine& engine, MatchObserver& observer, engine::room::RoomClient& room);

}  // namespace crossrace::app
