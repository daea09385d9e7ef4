// Whole matches of four computer players on the virtual clock, fast forward,
// one core; and the peak memory of a run. The reference is the same number of
// frames of an engine holding only an empty scene, measured in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/MatchSetup.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/TempGameManager.h"

namespace {

struct MatchResult {
    double gameSeconds = 0;
    long frames = 0;
};

MatchResult PlayFourBots(std::uint64_t seed) {
    engine::Random::InitState(seed);
    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(crossrace::scenes::kStart);
    crossrace::app::StartLocalMatch(engine, {});
    // The local seat is played by the computer as well.
    crossrace::TempGameManager::instance->playersInfo[0].isBot = true;
    auto* game = crossrace::OfflineGameplay::instance;
    MatchResult r;
    while (!game->gameover && engine.time() < 6 * 3600) {
        engine.StepFastForward();
        ++r.frames;
    }
    r.gameSeconds = engine.time();
    return r;
}

void Quiet() {
    engine::Log::SetStderr(false);
    engine::Log::CloseFile();
    engine::Preferences::OpenInMemory();
    crossrace::scenes::RegisterAllScenes();
}

}  // namespace

static void BM_Match_FourBots(benchmark::State& state) {
    Quiet();
    std::uint64_t seed = 1;
    long frames = 0;
    double gameSeconds = 0;
    for (auto _ : state) {
        auto r = PlayFourBots(seed++);
        frames += r.frames;
        gameSeconds += r.gameSeconds;
    }
    state.counters["matches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames/match"] = double(frames) / double(state.iterations());
    state.counters["game min/match"] = gameSeconds / 60 / double(state.iterations());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Match_FourBots)->Unit(benchmark::kMillisecond);

static void BM_Match_SetUpOnly(benchmark::State& state) {
    // The share of a match that is loading its scenes.
    Quiet();
    for (auto _ : state) {
        engine::Random::InitState(1);
        engine::Engine engine;
        engine::room::RoomClient::Instance().Reset();
        engine.LoadSceneNow(crossrace::scenes::kStart);
        crossrace::app::StartLocalMatch(engine, {});
        engine.StepFastForward();
    }
}
BENCHMARK(BM_Match_SetUpOnly)->Unit(benchmark::kMillisecond);

static void BM_Reference_EmptySceneFrames(benchmark::State& state) {
    // As many frames as a match takes, of an engine with nothing in it.
    Quiet();
    for (auto _ : state) {
        engine::Engine engine;
        for (int i = 0; i < 6000; ++i) engine.Step(1.0 / 60.0);
    }
}
BENCHMARK(BM_Reference_EmptySceneFrames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
