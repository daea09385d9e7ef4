#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/sdl/EventInput.h"
#include "platform/sdl/TreeRenderer.h"

namespace engine::sdl {

// Keeps frames from running faster than the display needs: vsync when the
// renderer has it, else a sleep up to a frame's length.
class FramePacer {
public:
    explicit FramePacer(bool vsync, double maxFps = 60) : vsync_(vsync), minFrame_(1.0 / maxFps) {}
    // After presenting a frame.
    void FramePresented();
    bool sleeping() const { return !vsync_; }

private:
    bool vsync_;
    double minFrame_;
    Uint64 last_ = 0;
    int fastFrames_ = 0;
};

// The desktop window: its events feed the engine's input, and a frame whose
// picture differs from the one on screen is drawn at the window's pixel size
// and presented. A still frame draws nothing and waits instead, until input
// comes or something is due, and never longer than kLongestWait.
class WindowBackend final : public Backend {
public:
    // Opens a resizable window of this size (in window units). nullptr, with
    // the reason, when there is no display to open it on.
    static std::unique_ptr<WindowBackend> Open(const std::string& title, int width, int height,
                                               std::string& error);
    ~WindowBackend() override;

    void PollEvents(Engine& engine) override;
    void Draw(Engine& engine) override;
    bool QuitRequested() const override { return quit_ || Application::quitRequested; }

    // The user made the window this size (window units); not called while it
    // is maximised or full screen.
    std::function<void(int, int)> onResized;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Unattended work (the services' pumps, per-frame labels) gets a frame at
    // least this often on a still screen.
    static constexpr double kLongestWait = 0.05;
    // A picture that changes on every frame (an animation) is drawn this
    // often once it has run for kRunIn frames; a single change (an answer to
    // input) is drawn at once. Every frame of an animation drew the whole
    // window, which a software renderer pays for in full.
    static constexpr double kAnimationFps = 30;
    static constexpr int kRunIn = 6;
    std::uint64_t framesPresented() const { return presented_; }
    // Seconds the last still frame waited for, at most (0 after a drawn frame).
    double lastWait() const { return lastWait_; }

private:
    WindowBackend(SDL_Window* window, SDL_Renderer* renderer, bool vsync);
    void UpdateSizes(Engine* engine = nullptr);
    void FollowFocus(Engine& engine);
    void FollowScreenSleep();
    void WaitForWork(Engine& engine);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::unique_ptr<TreeRenderer> tree_;
    EventInput events_;
    FramePacer pacer_;
    bool quit_ = false;
    bool typing_ = false;
    int sleepTimeout_ = 0;
    std::uint64_t shown_ = 0;  // the digest of the picture on screen
    bool redraw_ = true;       // the window lost its picture, or never had one
    std::uint64_t presented_ = 0;
    double lastWait_ = 0;
    double drawnAt_ = -1;  // engine time of the last frame drawn
    int running_ = 0;      // frames drawn one after the other
};

}  // namespace engine::sdl
