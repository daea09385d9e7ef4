// Whole matches of four computer players on the virtual clock, fast forward,
// one core, beside the floor measured in the same run: the same rules,
// computer player and seeded draws played with plain data and no engine
// (RulesFloor, the rules core). Before timing, both play the same seeds and
// must end with the same scores. The core itself is timed beside a peer that
// plays the same matches with plain arrays (PlainRules). Also the peak memory
// of a run, and the cost of setting a match up.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "PlainRules.h"
#include "RulesFloor.h"
#include "app/MatchSetup.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/TempGameManager.h"
#include "turn/OfflinePlayerController.h"

namespace {

struct MatchResult {
    double gameSeconds = 0;
    long frames = 0;
    std::array<int, 4> score{};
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
    for (std::size_t i = 0; i < 4 && i < game->OfflinePlayerControllers.size(); ++i)
        r.score[i] = game->OfflinePlayerControllers[i]->GetPlayerUiInfo()->PlayerScore;
    return r;
}

void Quiet() {
    engine::Log::SetStderr(false);
    engine::Log::CloseFile();
    engine::Preferences::OpenInMemory();
    crossrace::scenes::RegisterAllScenes();
}

double g_matchesPerSecond = 0;
double g_floorPerSecond = 0;
double g_peerPerSecond = 0;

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

static void BM_Floor_FourBots(benchmark::State& state) {
    // The same seeds as the whole matches, played by the floor.
    std::uint64_t seed = 1;
    long rolls = 0;
    for (auto _ : state) {
        auto r = bench_floor::PlayFourBots(seed++);
        rolls += r.rolls;
        benchmark::DoNotOptimize(r);
    }
    state.counters["matches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rolls/match"] = double(rolls) / double(state.iterations());
}
BENCHMARK(BM_Floor_FourBots)->Unit(benchmark::kMicrosecond);

static void BM_Peer_FourBots(benchmark::State& state) {
    // The same seeds again, played by the plain-array peer of the rules core.
    std::uint64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(bench_peer::PlayFourBots(seed++));
    state.counters["matches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_FourBots)->Unit(benchmark::kMicrosecond);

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

namespace {
// Keeps the matches per second of the two whole-match lines for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("matches/s");
            if (it == run.counters.end()) continue;
            if (run.benchmark_name() == "BM_Match_FourBots") g_matchesPerSecond = it->second;
            if (run.benchmark_name() == "BM_Floor_FourBots") g_floorPerSecond = it->second;
            if (run.benchmark_name() == "BM_Peer_FourBots") g_peerPerSecond = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The floor counts only if it plays the game's matches: the same seeds must
// end with the same scores.
bool FloorPlaysTheSameMatches(int seeds) {
    Quiet();
    int same = 0, shown = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        auto game = PlayFourBots(static_cast<std::uint64_t>(seed));
        auto floor = bench_floor::PlayFourBots(static_cast<std::uint64_t>(seed));
        if (game.score == floor.score) {
            ++same;
        } else if (shown++ < 3) {
            std::printf("seed %d: the game ends %d %d %d %d, the floor %d %d %d %d\n", seed, game.score[0],
                        game.score[1], game.score[2], game.score[3], floor.score[0], floor.score[1], floor.score[2],
                        floor.score[3]);
        }
    }
    std::printf("the floor and the game end %d of %d seeded four-bot matches with the same scores\n", same, seeds);
    return same == seeds;
}
// The core's timing means something only if the peer plays the same matches.
bool PeerPlaysTheSameMatches(int seeds) {
    int same = 0;
    for (int seed = 1; seed <= seeds; ++seed)
        same += bench_floor::PlayFourBots(static_cast<std::uint64_t>(seed)).score ==
                bench_peer::PlayFourBots(static_cast<std::uint64_t>(seed)).score;
    std::printf("the rules core and its plain-array peer end %d of %d seeded four-bot matches with the same scores\n",
                same, seeds);
    return same == seeds;
}

// The core and the peer, round by round on the same seeds, as below.
double CoreOverPeerInAlternation(int rounds, int matchesPerRound) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    std::uint64_t seed = 1;
    for (int r = 0; r < rounds; ++r, seed += static_cast<std::uint64_t>(matchesPerRound)) {
        auto t0 = Clock::now();
        for (int i = 0; i < matchesPerRound; ++i) benchmark::DoNotOptimize(bench_floor::PlayFourBots(seed + i));
        auto t1 = Clock::now();
        for (int i = 0; i < matchesPerRound; ++i) benchmark::DoNotOptimize(bench_peer::PlayFourBots(seed + i));
        auto t2 = Clock::now();
        using Seconds = std::chrono::duration<double>;
        ratios.push_back(Seconds(t2 - t1).count() / Seconds(t1 - t0).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

struct Alternated {
    double matchesPerSecond = 0;
    double floorPerSecond = 0;
    double ratio = 0;
};

// The host's speed drifts within a run, so the two lines above, timed one after
// the other, can see different machines. Here both play the same seeds round by
// round, each round timed within a few tens of milliseconds, and the median round
// is taken.
Alternated TimeInAlternation(int rounds, int matchesPerRound) {
    using Clock = std::chrono::steady_clock;
    constexpr int kFloorRepeats = 10;  // so that the floor's share of a round is not too short to time
    Quiet();
    std::vector<Alternated> measured;
    std::uint64_t seed = 1;
    for (int r = 0; r < rounds; ++r, seed += static_cast<std::uint64_t>(matchesPerRound)) {
        auto t0 = Clock::now();
        for (int i = 0; i < matchesPerRound; ++i) benchmark::DoNotOptimize(PlayFourBots(seed + i));
        auto t1 = Clock::now();
        for (int k = 0; k < kFloorRepeats; ++k)
            for (int i = 0; i < matchesPerRound; ++i) benchmark::DoNotOptimize(bench_floor::PlayFourBots(seed + i));
        auto t2 = Clock::now();
        double game = std::chrono::duration<double>(t1 - t0).count() / matchesPerRound;
        double floor = std::chrono::duration<double>(t2 - t1).count() / (matchesPerRound * kFloorRepeats);
        measured.push_back({1 / game, 1 / floor, game / floor});
    }
    auto median = [&](auto field) {
        std::vector<double> v;
        for (const auto& m : measured) v.push_back(m.*field);
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(&Alternated::matchesPerSecond), median(&Alternated::floorPerSecond), median(&Alternated::ratio)};
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool same = FloorPlaysTheSameMatches(200);
    bool peerSame = PeerPlaysTheSameMatches(200);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_matchesPerSecond > 0 && g_floorPerSecond > 0) {
        std::printf("whole four-bot matches: %.0f/s; the floor: %.0f/s; 1 : %.1f (goals: 1,000/s, 1 : 20)\n",
                    g_matchesPerSecond, g_floorPerSecond, g_floorPerSecond / g_matchesPerSecond);
        constexpr int kRounds = 15;
        auto alt = TimeInAlternation(kRounds, 40);
        std::printf("in alternation, median of %d rounds: %.0f/s; the floor: %.0f/s; 1 : %.1f\n", kRounds,
                    alt.matchesPerSecond, alt.floorPerSecond, alt.ratio);
    }
    if (g_floorPerSecond > 0 && g_peerPerSecond > 0) {
        std::printf("the rules core: %.0f four-bot matches/s; its plain-array peer: %.0f/s; the core at %.2f times "
                    "the peer's speed (goal: at least 1)\n",
                    g_floorPerSecond, g_peerPerSecond, g_floorPerSecond / g_peerPerSecond);
        constexpr int kRounds = 15;
        std::printf("in alternation, median of %d rounds: the peer takes %.2f times the core's time\n", kRounds,
                    CoreOverPeerInAlternation(kRounds, 400));
    }
    return same && peerSame ? 0 : 1;
}
