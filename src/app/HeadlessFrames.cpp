/*
 * Loads the start scene and steps the engine at a fixed 1/60 second, so 120 frames make two
 * seconds; with no count given it steps none.
 */
#include <cstdio>

#include "app/Runners.h"
#include "platform/core/Engine.h"
#include "scenes/SceneNames.h"

namespace crossrace::app {

int RunHeadlessFrames(const Options& options) {
    engine::Engine engine;
    engine.LoadSceneNow(scenes::kStart);
    long frames = options.frames.value_or(0);
    for (long i = 0; i < frames; ++i) engine.Step(1.0 / 60.0);
    std::printf("ran %ld frames; scene \"%s\"\n", frames, engine.ActiveSceneName().c_str());
    return 0;
}

}  // namespace crossrace::app
