#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/MatchObserver.h"
#include "app/ReplayControls.h"
#include "app/ReplaySetup.h"
#include "app/Runners.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowBackend.h"
#include "scenes/SceneNames.h"
#include "state/BotStrength.h"

namespace crossrace::app {

namespace {
constexpr double kGiveUpAfter = 6 * 3600;

std::optional<MatchRecord> Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "crossrace: cannot read %s\n", file.c_str());
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto record = MatchRecord::Parse(text.str(), error);
    if (!record) std::fprintf(stderr, "crossrace: %s is not a match record: %s\n", file.c_str(), error.c_str());
    return record;
}

// The first line of a live headless run of the same match.
void PrintHeading(const MatchRecord& r) {
    bool bots = false;
    for (const auto& p : r.players) bots = bots || p.isBot;
    auto strength = BotStrengthFromString(r.strength).value_or(BotStrength::Normal);
    std::printf("crossrace %s match, %d seats against %s, seed %llu%s\n", r.mode.c_str(), r.seats,
                !bots                                   ? "friends"
                : strength == BotStrength::Normal ? "the computer"
                : strength == BotStrength::Easy   ? "the easy computer"
                                                  : "the hard computer",
                static_cast<unsigned long long>(r.seed), r.autopilot ? ", autopilot" : "");
}

int Report(const MatchReplay& replay, const std::string& file) {
    if (replay.state() == MatchReplay::State::DoesNotFit) {
        std::fprintf(stderr, "crossrace: %s: %s\n", file.c_str(), replay.message().c_str());
        return 1;
    }
    return 0;
}

int RunReplayHeadless(const MatchRecord& record, const std::string& file) {
    engine::Preferences::OpenInMemory();
    engine::Log::SetStderr(false);
    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    MatchReplay* replay = StartReplay(engine, record);
    // After the replay, so that it sees each frame's applied action.
    auto* observer = engine.CreateObject("HeadlessRunner")->AddComponent<MatchObserver>();
    PrintHeading(record);
    bool attached = false;
    auto* game = OfflineGameplay::instance;
    while (!game->gameover && engine.time() < kGiveUpAfter && replay->state() == MatchReplay::State::Playing) {
        engine.StepFastForward();
        if (!attached) {
            observer->Attach();
            attached = true;
        }
    }
    replay->Advance();
    if (game->gameover) {
        observer->Poll();
        std::printf("%8.2f  match over\n", engine.time());
        observer->PrintRanking();
    } else if (replay->state() == MatchReplay::State::Done) {
        std::printf("%8.2f  %s\n", engine.time(), replay->message().c_str());
    }
    return Report(*replay, file);
}

int RunReplayWindow(const MatchRecord& record, const std::string& file) {
    std::string error;
    auto backend = engine::sdl::WindowBackend::Open("crossrace replay", 540, 960, error);
    if (!backend) {
        std::fprintf(stderr, "crossrace: no display to show the replay on (%s); try --replay %s --headless\n",
                     error.c_str(), file.c_str());
        return 1;
    }
    // A replay is not the player's match: its result counts nowhere.
    engine::Preferences::Detach();
    engine::sdl::WindowBackend* window = backend.get();
    engine::Engine engine;  // the virtual clock, played at the replay's speed
    engine.SetBackend(std::move(backend));
    engine.SetAudio(engine::sdl::SdlAudio::Open());
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    MatchReplay* replay = StartReplay(engine, record);
    engine::Object* canvas = engine.Find("Canvas");
    engine::Object* bar = engine.CreateObject("ReplayControls", canvas);
    bar->rect().anchoredPosition = {0, 900};
    bar->rect().sizeDelta = {1040, 104};
    bar->AddComponent<ReplayControls>()->replay = replay;

    auto last = std::chrono::steady_clock::now();
    bool reported = false;
    while (!window->QuitRequested()) {
        auto now = std::chrono::steady_clock::now();
        double real = std::min(0.25, std::chrono::duration<double>(now - last).count());
        last = now;
        engine.Step(ReplayControls::instance ? ReplayControls::instance->GameTime(real) : real);
        if (!reported && MatchReplay::instance && MatchReplay::instance->state() == MatchReplay::State::DoesNotFit) {
            reported = true;
            Report(*MatchReplay::instance, file);
        }
    }
    return reported ? 1 : 0;
}
}  // namespace

int RunReplay(const Options& options) {
    auto record = Read(*options.replay);
    if (!record) return 2;
    return options.headless ? RunReplayHeadless(*record, *options.replay) : RunReplayWindow(*record, *options.replay);
}

}  // namespace crossrace::app
