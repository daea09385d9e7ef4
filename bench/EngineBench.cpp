// Costs of the engine itself, beside a reference loop measured in the same run.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"

using namespace engine;

namespace {
class Ticker : public Component {
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};

Routine Loop() {
    for (;;) co_await WaitForSeconds(0.1);
}

// A scene about the size of the board: a few hundred objects, a dozen with
// per-frame work, four endless tweens and a routine.
void Populate(Engine& engine) {
    Object* root = engine.CreateObject("root");
    for (int i = 0; i < 300; ++i) engine.CreateObject("cell", root);
    for (int i = 0; i < 12; ++i) root->GetChild(i)->AddComponent<Ticker>();
    for (int i = 0; i < 4; ++i) tween::LocalMoveY(root->GetChild(20 + i), 50, 0.85).SetLoops(-1, LoopType::Yoyo);
    root->GetChild(0)->GetComponent<Ticker>()->StartCoroutine(Loop());
}
}  // namespace

static void BM_Reference_Loop(benchmark::State& state) {
    // What a frame is compared with: a loop over the same number of objects.
    std::vector<int> values(300);
    for (auto _ : state) {
        for (auto& v : values) v += 1;
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Reference_Loop);

static void BM_Engine_Frame(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    Populate(engine);
    for (auto _ : state) engine.Step(1.0 / 60.0);
}
BENCHMARK(BM_Engine_Frame);

static void BM_Engine_FastForwardFrame(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    Populate(engine);
    for (auto _ : state) engine.StepFastForward();
}
BENCHMARK(BM_Engine_FastForwardFrame);

BENCHMARK_MAIN();
