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

// Present and enabled, with nothing to do in a frame.
class Idle : public Component {};

// Asks for a call every frame and does nothing in it: what a frame costs per
// component that updates.
class EmptyUpdate : public Component {
protected:
    void Update() override { benchmark::ClobberMemory(); }
};

// Waits shorter than a frame, so every routine resumes in every frame.
Routine EveryFrame() {
    for (;;) co_await WaitForSeconds(0.01);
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

template <class C>
static void BM_Engine_Frame1000(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    Object* root = engine.CreateObject("root");
    for (int i = 0; i < 1000; ++i) engine.CreateObject("c", root)->AddComponent<C>();
    engine.Step(1.0 / 60.0);  // past their start calls
    for (auto _ : state) engine.Step(1.0 / 60.0);
}
// Idle components leave the per-frame list after their first frame.
BENCHMARK(BM_Engine_Frame1000<Idle>)->Name("BM_Engine_Frame1000IdleComponents")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Frame1000<EmptyUpdate>)->Name("BM_Engine_Frame1000EmptyUpdates")->Unit(benchmark::kMicrosecond);

static void BM_Engine_Resume10000Routines(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    Object* root = engine.CreateObject("root");
    auto* owner = root->AddComponent<Idle>();
    for (int i = 0; i < 10000; ++i) owner->StartCoroutine(EveryFrame());
    engine.Step(1.0 / 60.0);
    // One iteration is one frame that resumes all 10,000 and lets them wait again.
    for (auto _ : state) engine.Step(1.0 / 60.0);
    state.counters["ns/routine"] =
        benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Engine_Resume10000Routines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
