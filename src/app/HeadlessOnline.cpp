#include "app/HeadlessOnline.h"

#include <algorithm>
#include <cstdio>

#include "app/Autopilot.h"
#include "app/MatchObserver.h"
#include "app/OnlineOptions.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "state/AppConstants.h"

namespace crossrace::app {

namespace {
// Real seconds between frames while nothing is due: short enough that the
// relay's traffic is read at once (the wait ends when it arrives), long enough
// not to spin.
constexpr double kMinFrameSeconds = 0.001;
constexpr double kMaxFrameSeconds = 0.010;
// A frame counts as at most this much game time (the engine's own cap is
// 0.25 s); at speed the wait between frames shrinks to keep under it.
constexpr double kMaxGameFrame = 0.2;
}  // namespace

void BeginHeadlessOnlineRun() {
    engine::Preferences::OpenInMemory();
    engine::Log::SetStderr(false);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

std::optional<SignedIn> SignInForRun(const OnlineOptions& online, std::string& error) {
    SignedIn who;
    if (online.token) {
        who.token = *online.token;
    } else {
        auto guest = SignInAsGuest(WebServiceUrl(), online.name, error);
        if (!guest) return std::nullopt;
        who = *guest;
        engine::Preferences::SetString("playerid", who.playerId);
        engine::Preferences::SetString(AppConstants::PlayerName, who.name);
    }
    engine::Preferences::SetString("token", who.token);
    engine::Preferences::SetString("login", "yes");
    return who;
}

int FailRun(const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "crossrace: %s\n", why.c_str());
    return 1;
}

void WaitForNextFrame(engine::Engine& engine, engine::room::RoomClient& room, double speed) {
    double due = (engine.NextDue() - engine.time()) / speed;
    room.WaitForTraffic(std::clamp(due, kMinFrameSeconds, std::min(kMaxFrameSeconds, kMaxGameFrame / speed)));
}

MatchObserver* WatchMatch(engine::Engine& engine, bool autopilot) {
    engine::Object* watch = engine.CreateObject("HeadlessRunner");
    auto* observer = watch->AddComponent<MatchObserver>();
    observer->printDigests = true;
    if (autopilot) watch->AddComponent<Autopilot>();
    observer->Attach();
    return observer;
}

int EndOnlineMatch(engine::Engine& engine, MatchObserver& observer, engine::room::RoomClient& room) {
    observer.Poll();
    std::printf("%8.2f  match over\n", engine.time());
    observer.PrintRanking();
    room.LeaveRoom(false);
    room.Disconnect();
    return 0;
}

}  // namespace crossrace::app
