#pragma once

#include <SDL.h>

#include <optional>

#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/sdl/Canvas.h"

namespace engine::sdl {

// Turns SDL's mouse, touch, keyboard and text events into the engine's input,
// in canvas units through the letterbox. Pointer events outside the canvas go
// nowhere: they press nothing. One finger at a time acts as the pointer.
class EventInput {
public:
    // The window's size in its own coordinates (what mouse events use) and
    // the renderer's output in pixels (larger on high-DPI screens), and the
    // canvas the scene lays out in.
    void SetSizes(int windowWidth, int windowHeight, int outputWidth, int outputHeight, Vec2 canvas = kCanvasSize);

    // Hands one event to the input. Returns true when it asks to quit.
    bool Handle(const SDL_Event& event, Input& input);

    // The canvas point under a window point; kNowhere outside the canvas.
    Vec2 WindowToCanvas(float x, float y) const;

    static std::optional<Key> KeyOf(SDL_Keycode code);

private:
    int windowWidth_ = 1, windowHeight_ = 1;
    float pixelsX_ = 1, pixelsY_ = 1;  // output pixels per window unit
    Letterbox box_ = Letterbox::Fit(1, 1);
    std::optional<SDL_FingerID> finger_;
};

}  // namespace engine::sdl
