#include "platform/sdl/WindowBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/InputField.h"

namespace engine::sdl {

void FramePacer::FramePresented() {
    Uint64 now = SDL_GetPerformanceCounter();
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    if (last_ == 0) {
        last_ = now;
        return;
    }
    double dt = static_cast<double>(now - last_) / freq;
    if (vsync_) {
        // Some drivers claim vsync and do not wait; then sleep instead.
        fastFrames_ = dt < minFrame_ / 5 ? fastFrames_ + 1 : 0;
        if (fastFrames_ > 30) {
            vsync_ = false;
            Log::Info("The display does not hold frames back; pacing them with sleeps");
        }
    }
    if (!vsync_ && dt < minFrame_) {
        SDL_Delay(static_cast<Uint32>((minFrame_ - dt) * 1000));
        now = SDL_GetPerformanceCounter();
    }
    last_ = now;
}

std::unique_ptr<WindowBackend> WindowBackend::Open(const std::string& title, int width, int height,
                                                   std::string& error) {
    // The first click on a window that is not focused still counts; the
    // screen saver follows the system until the game asks otherwise.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // When no display answers, SDL may fall back to a driver that shows
    // nothing; a window nobody can see is no window. Unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "the display does not answer";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // A size kept on a larger screen opens within this one.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Info(std::string("Drawing with the ") + (info.name ? info.name : "?") + " renderer" +
              (vsync ? ", in step with the display" : ""));
    SDL_SetWindowMinimumSize(window, 180, 320);
    // Text input runs only while a text field has the focus.
    SDL_StopTextInput();
    return std::unique_ptr<WindowBackend>(new WindowBackend(window, renderer, vsync));
}

WindowBackend::WindowBackend(SDL_Window* window, SDL_Renderer* renderer, bool vsync)
    : window_(window), renderer_(renderer), tree_(std::make_unique<TreeRenderer>(renderer)), pacer_(vsync) {
    UpdateSizes();
}

WindowBackend::~WindowBackend() {
    tree_.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowBackend::UpdateSizes(Engine* engine) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (!engine) {
        events_.SetSizes(ww, wh, ow, oh);
        return;
    }
    // The scene sees the screen's shape and may turn its canvas to it.
    if (ow > 0 && oh > 0) engine->SetScreenSize({float(ow), float(oh)});
    events_.SetSizes(ww, wh, ow, oh, engine->canvasSize());
}

void WindowBackend::PollEvents(Engine& engine) {
    // Sizes can change without a resize (a move to a screen of another density).
    UpdateSizes(&engine);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            UpdateSizes(&engine);
            Uint32 flags = SDL_GetWindowFlags(window_);
            bool chosen =
                !(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
            if (chosen && onResized) onResized(e.window.data1, e.window.data2);
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        // The picture on screen may be gone or stretched: draw it again.
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED))
            redraw_ = true;
        if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) redraw_ = true;
        if (events_.Handle(e, engine.input())) quit_ = true;
    }
}

void WindowBackend::FollowFocus(Engine& engine) {
    InputField* field = engine.input().focused();
    bool typing = field && field->isActiveAndEnabled() && field->isFocused();
    if (typing && !typing_) {
        // Tell input methods where the field is, in window units.
        CanvasRect r = field->gameObject()->GetCanvasRect();
        const Letterbox& box = tree_->letterbox();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        float kx = box.outputWidth > 0 ? float(ww) / box.outputWidth : 1;
        float ky = box.outputHeight > 0 ? float(wh) / box.outputHeight : 1;
        Vec2 topLeft = box.ToOutput({r.left, r.bottom + r.height});
        SDL_Rect rect{int(topLeft.x * kx), int(topLeft.y * ky), int(r.width * box.scale * kx),
                      int(r.height * box.scale * ky)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    } else if (!typing && typing_) {
        SDL_StopTextInput();
    }
    typing_ = typing;
}

void WindowBackend::FollowScreenSleep() {
    if (Screen::sleepTimeout == sleepTimeout_) return;
    sleepTimeout_ = Screen::sleepTimeout;
    if (sleepTimeout_ == Screen::NeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void WindowBackend::Draw(Engine& engine) {
    FollowFocus(engine);
    FollowScreenSleep();
    std::uint64_t digest = tree_->Prepare(engine);
    double now = engine.clock().Now();
    if (digest != shown_ && !redraw_ && running_ >= kRunIn) {
        double hold = drawnAt_ + 1 / kAnimationFps - now;
        // Within a millisecond is on time: the frames of a 60 Hz display land a hair early or late.
        if (hold > 0.001) {
            SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(hold * 1000)));
            return;
        }
    }
    if (digest != shown_ || redraw_) {
        // A frame drawn within two display frames of the last one continues an animation.
        running_ = drawnAt_ >= 0 && now - drawnAt_ < 2.5 / 60 ? running_ + 1 : 0;
        drawnAt_ = now;
        tree_->Render();
        SDL_RenderPresent(renderer_);
        pacer_.FramePresented();
        shown_ = digest;
        redraw_ = false;
        ++presented_;
        lastWait_ = 0;
        return;
    }
    WaitForWork(engine);
}

void WindowBackend::WaitForWork(Engine& engine) {
    // Routines, delayed calls and tweens say when they are due; the rest of
    // the per-frame work is looked at every kLongestWait.
    lastWait_ = std::clamp(engine.NextDue() - engine.clock().Now(), 0.0, kLongestWait);
    int ms = static_cast<int>(lastWait_ * 1000);
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

}  // namespace engine::sdl
