#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/Runners.h"
#include "app/WindowAutopilot.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowBackend.h"
#include "scenes/SceneNames.h"
#include "shell/HistoryController.h"

namespace crossrace::app {

namespace {
constexpr int kDefaultWidth = 540;
constexpr int kDefaultHeight = 960;
constexpr const char* kWidthKey = "window.width";
constexpr const char* kHeightKey = "window.height";
// Resizing sends many sizes; the one the user stops at is kept.
constexpr Uint64 kSettleMs = 500;

// An empty reason drops the bracketed part; the temporary string behind c_str() lives until
// fprintf has returned.
void NoDisplay(const std::string& why) {
    std::fprintf(
        stderr,
        "crossrace: no display found%s; play a match without a window with \"crossrace --headless --mode "
        "Offline --autopilot\", or picture a screen with \"crossrace --headless --screenshot menu.png "
        "--scene menu\"\n",
        why.empty() ? "" : (" (" + why + ")").c_str());
}

bool HasDisplay() {
#if defined(__linux__) || defined(__FreeBSD__)
    // A variable that is set but empty counts as unset. This looks at the environment only, so
    // opening the window can still fail.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
#else
    return true;
#endif
}

// A replay from the History plays in a window of its own, this program with
// --replay: it counts nowhere and leaves this window's player as it is. The
// middle process ends at once, so nothing is left to reap.
bool PlayRecordInItsOwnWindow(const std::string& file) {
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        if (fork() == 0) {
            const char* argv[] = {"crossrace", "--replay", file.c_str(), nullptr};
            execv("/proc/self/exe", const_cast<char* const*>(argv));
        }
        _exit(0);
    }
    int status = 0;
    waitpid(middle, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A remembered size, unless it is one no window could sensibly have.
int Remembered(const char* key, int fallback) {
    int v = engine::Preferences::GetInt(key, fallback);
    // Both limits are accepted: 100 is kept, 99 gives the fallback. Width and height are judged
    // separately, so one may be remembered while the other falls back.
    return v >= 100 && v <= 16384 ? v : fallback;
}
}  // namespace

// The picture the window shows now, as a PNG in the autopilot's folder.
void SavePicture(engine::Engine& engine, engine::sdl::WindowBackend& window, const std::string& dir,
                 const std::string& name) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(window.renderer(), &w, &h);
    engine::sdl::Offscreen picture(w, h);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
    if (picture.ok()) picture.Draw(engine);
    if (!picture.ok() || !picture.SavePng(path))
        engine::Log::Error("The picture " + path + " was not saved: " + picture.error());
}

int RunWindow(const Options& options) {
    if (!HasDisplay()) {
        NoDisplay("");
        return 1;
    }
    std::string error;
    auto backend = engine::sdl::WindowBackend::Open("crossrace", Remembered(kWidthKey, kDefaultWidth),
                                                    Remembered(kHeightKey, kDefaultHeight), error);
    if (!backend) {
        NoDisplay(error);
        return 1;
    }

    int pendingWidth = 0, pendingHeight = 0;
    Uint64 resizedAt = 0;
    backend->onResized = [&](int w, int h) {
        pendingWidth = w;
        pendingHeight = h;
        resizedAt = SDL_GetTicks64();
    };
    engine::sdl::WindowBackend* window = backend.get();
    auto keepSize = [&] {
        if (pendingWidth <= 0) return;
        // A size the window manager chose is not the player's (the maximised
        // state may arrive after the resize).
        Uint32 flags = SDL_GetWindowFlags(window->window());
        if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN |
                     SDL_WINDOW_FULLSCREEN_DESKTOP)) {
            pendingWidth = pendingHeight = 0;
            return;
        }
        engine::Preferences::SetInt(kWidthKey, pendingWidth);
        engine::Preferences::SetInt(kHeightKey, pendingHeight);
        pendingWidth = pendingHeight = 0;
    };

    engine::Engine engine(std::make_unique<engine::RealClock>());
    engine.SetBackend(std::move(backend));
    engine.SetAudio(engine::sdl::SdlAudio::Open());
    engine::room::RoomClient::Instance().AttachTo(engine);
    HistoryController::playRecord = PlayRecordInItsOwnWindow;
    engine.LoadSceneNow(scenes::kStart);
    WindowAutopilot* pilot = options.IsWindowAutopilot() ? AttachWindowAutopilot(engine, options) : nullptr;

    while (!window->QuitRequested()) {
        engine.TickReal();
        if (pilot && options.shots)
            if (std::string shot = pilot->TakeShot(); !shot.empty()) SavePicture(engine, *window, *options.shots, shot);
        if (pendingWidth > 0 && SDL_GetTicks64() - resizedAt >= kSettleMs) keepSize();
    }
    keepSize();
    engine::Log::Info("Window closed after " + std::to_string(engine.frameCount()) + " frames, " +
                      std::to_string(window->framesPresented()) + " drawn");
    return 0;
}

}  // namespace crossrace::app
