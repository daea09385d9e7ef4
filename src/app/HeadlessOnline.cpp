#include "app/HeadlessOnline.h"

#include <algorithm>
#include <cstdio>

#include "app/Autopilot.h"
#include "app/MatchObserver.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"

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
