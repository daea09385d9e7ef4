#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Runners.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/Canvas.h"
#include "platform/sdl/Offscreen.h"
#include "scenes/SceneNames.h"

namespace crossrace::app {

namespace {
std::string SceneList() {
    std::string list;
    for (auto& name : engine::Engine::SceneNames()) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}
}  // namespace

// A picture of a scene after some frames on the virtual clock, drawn with the
// window's renderer on a software surface of the canvas's size.
int RunScreenshot(const Options& options) {
    // The software renderer needs neither; keep SDL from looking for devices.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    const std::string& scene = *options.scene;
    if (!engine::Engine::HasScene(scene)) {
        std::fprintf(stderr, "crossrace: there is no scene \"%s\"; the scenes are %s\n", scene.c_str(),
                     SceneList().c_str());
        return 2;
    }
    // The picture shows the player's name and settings, but what the scenes
    // record while it is made (a match's result) is not the player's.
    engine::Preferences::Detach();
    engine::Engine engine;
    const int width = options.width.value_or(static_cast<int>(engine::sdl::kCanvasWidth));
    const int height = options.height.value_or(static_cast<int>(engine::sdl::kCanvasHeight));
    // The scenes lay out for the picture's shape, as they would for a window's.
    engine.SetScreenSize({float(width), float(height)});
    // The room client's notifications run as they would in the window, so a
    // scene that plays offline shows what it would show there.
    engine::room::RoomClient::Instance().AttachTo(engine);
    engine.LoadSceneNow(scenes::kStart);
    if (scene != scenes::kStart) engine.LoadSceneNow(scene);
    long frames = options.frames.value_or(30);
    for (long i = 0; i < frames; ++i) engine.Step(1.0 / 60.0);
    // Pictures on their way from the web service (the menu's banners) get a
    // few seconds to arrive, and a frame to show.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (engine::http::Client::Instance().InFlight() > 0 && std::chrono::steady_clock::now() < giveUp)
        engine.Step(1.0 / 60.0);
    engine.Step(1.0 / 60.0);

    engine::sdl::Offscreen picture(width, height);
    if (!picture.ok()) {
        std::fprintf(stderr, "crossrace: cannot draw the picture: %s\n", picture.error().c_str());
        return 1;
    }
    picture.Draw(engine);
    if (!picture.SavePng(*options.screenshot)) {
        std::fprintf(stderr, "crossrace: cannot write %s: %s\n", options.screenshot->c_str(),
                     picture.error().c_str());
        return 1;
    }
    std::printf("wrote %s (scene \"%s\" after %ld frames)\n", options.screenshot->c_str(),
                engine.ActiveSceneName().c_str(), frames);
    return 0;
}

}  // namespace crossrace::app
