#include <chrono>
#include <cstdio>
#include <thread>

#include "app/Autopilot.h"
#include "app/MatchObserver.h"
#include "app/MatchSetup.h"
#include "app/Runners.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"

namespace crossrace::app {

namespace {
// A match that has not ended after this much game time is stuck.
constexpr double kGiveUpAfter = 6 * 3600;
}  // namespace

int RunHeadlessMatch(const Options& options) {
    // A run of the runner is not the player's: it records nothing of theirs.
    engine::Preferences::OpenInMemory();
    // The output is the match; the log stays in its file unless asked for.
    if (!options.verbose) engine::Log::SetStderr(false);

    // Someone watches a real-time match as it goes, also through a pipe or a file.
    if (options.realtime) std::setvbuf(stdout, nullptr, _IOLBF, 0);

    MatchSetup setup;
    setup.mode = *SelectedGameModeFromString(*options.mode);
    setup.seats = *options.seats;
    setup.bots = *options.opponents == "bots";
    if (options.bots) setup.strength = *BotStrengthFromString(*options.bots);

    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    StartLocalMatch(engine, setup);

    engine::Object* watch = engine.CreateObject("HeadlessRunner");
    auto* observer = watch->AddComponent<MatchObserver>();
    if (options.autopilot) watch->AddComponent<Autopilot>();

    std::printf("crossrace %s match, %d seats against %s, seed %llu%s\n", options.mode->c_str(), setup.seats,
                OpponentsText(setup.bots, setup.strength), static_cast<unsigned long long>(engine::Random::Seed()),
                options.autopilot ? ", autopilot" : "");
    bool attached = false;
    auto* game = OfflineGameplay::instance;
    while (!game->gameover && engine.time() < kGiveUpAfter) {
        if (options.realtime) {
            auto start = std::chrono::steady_clock::now();
            engine.Step(1.0 / 60.0);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        } else {
            engine.StepFastForward();
        }
        // Seats are set when the scene starts, in its first frame.
        if (!attached) {
            observer->Attach();
            attached = true;
        }
    }
    if (!game->gameover) {
        std::fprintf(stderr, "crossrace: the match did not end within %.0f hours of game time\n", kGiveUpAfter / 3600);
        return 1;
    }
    observer->Poll();
    std::printf("%8.2f  match over\n", engine.time());
    observer->PrintRanking();
    return 0;
}

}  // namespace crossrace::app
