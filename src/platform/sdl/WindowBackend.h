#pragma once

#include <SDL.h>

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

// The desktop window: its events feed the engine's input, every frame the
// object tree is drawn at the window's pixel size and presented.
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

private:
    WindowBackend(SDL_Window* window, SDL_Renderer* renderer, bool vsync);
    void UpdateSizes(Engine* engine = nullptr);
    void FollowFocus(Engine& engine);
    void FollowScreenSleep();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::unique_ptr<TreeRenderer> tree_;
    EventInput events_;
    FramePacer pacer_;
    bool quit_ = false;
    bool typing_ = false;
    int sleepTimeout_ = 0;
};

}  // namespace engine::sdl
