/*
 * Translates SDL events into calls on the engine's Input: pointer positions pass through
 * WindowToCanvas, key codes through KeyOf, and typed or pasted text goes to TextTyped. SetSizes
 * stores the window-to-pixel ratios and the letterbox that those positions rely on, so it has to
 * run again when a size changes. Between events, Handle remembers the id of the one finger that
 * acts as the pointer and drops what other fingers do.
 */
#include "platform/sdl/EventInput.h"

#include <algorithm>

#include "platform/clipboard/Clipboard.h"

namespace engine::sdl {

// Window and output sizes are raised to at least 1, so a size of 0 causes neither a division by
// zero here nor a zero scale in the letterbox.
void EventInput::SetSizes(int windowWidth, int windowHeight, int outputWidth, int outputHeight, Vec2 canvas) {
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    // A window 800 units wide with a 1600 pixel output gives 2, so a mouse at x 100 lies on output
    // pixel 200.
    pixelsX_ = static_cast<float>(std::max(1, outputWidth)) / windowWidth_;
    pixelsY_ = static_cast<float>(std::max(1, outputHeight)) / windowHeight_;
    box_ = Letterbox::Fit(std::max(1, outputWidth), std::max(1, outputHeight), canvas);
}

Vec2 EventInput::WindowToCanvas(float x, float y) const {
    // Window units become output pixels first, because the letterbox's offsets and scale are in
    // pixels. A point on a bar comes out below 0 or beyond the canvas size.
    Vec2 p = box_.ToCanvas(x * pixelsX_, y * pixelsY_);
    return box_.OnCanvas(p) ? p : kNowhere;
}

std::optional<Key> EventInput::KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_1:
            return Key::Num1;
        case SDLK_2:
            return Key::Num2;
        case SDLK_3:
            return Key::Num3;
        case SDLK_4:
            return Key::Num4;
        case SDLK_5:
            return Key::Num5;
        case SDLK_6:
            return Key::Num6;
        case SDLK_h:
            return Key::H;
        case SDLK_F1:
            return Key::F1;
        default:
            return std::nullopt;
    }
}

bool EventInput::Handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events; those come as fingers.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.PointerMove(WindowToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                input.PointerDown(p);
            else
                input.PointerUp(p);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const SDL_TouchFingerEvent& f = e.tfinger;
            // The first finger down claims the pointer. While it is held, a second finger fails
            // the id check below.
            if (e.type == SDL_FINGERDOWN && !finger_) finger_ = f.fingerId;
            if (!finger_ || *finger_ != f.fingerId) break;
            // Finger positions are fractions of the window.
            Vec2 p = WindowToCanvas(f.x * windowWidth_, f.y * windowHeight_);
            if (e.type == SDL_FINGERDOWN) {
                input.PointerDown(p);
            } else if (e.type == SDL_FINGERUP) {
                // The release has to carry the finger's real position, so it comes before the move
                // to kNowhere.
                input.PointerUp(p);
                // A finger that lifts hovers nothing.
                input.PointerMove(kNowhere);
                // A finger already resting on the screen does not take over; the next
                // SDL_FINGERDOWN does.
                finger_.reset();
            } else {
                input.PointerMove(p);
            }
            break;
        }
        case SDL_KEYDOWN: {
            // Ctrl+V pastes into the focused field as if the text were typed,
            // so the field's own limits hold.
            if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && input.focused()) {
                input.TextTyped(Clipboard::Current().GetText());
                break;
            }
            auto key = KeyOf(e.key.keysym.sym);
            if (!key) break;
            // A held key is one press; only erasing repeats while held.
            if (e.key.repeat && !(*key == Key::Backspace && input.focused())) break;
            input.KeyDown(*key);
            break;
        }
        case SDL_KEYUP:
            if (auto key = KeyOf(e.key.keysym.sym)) input.KeyUp(*key);
            break;
        case SDL_TEXTINPUT:
            input.TextTyped(e.text.text);
            break;
        case SDL_WINDOWEVENT:
            // The pointer left: nothing is under it any more. Without the
            // focus a finger's release may never come.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) input.PointerMove(kNowhere);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // With no id stored, a late motion or release of this finger is dropped, so it
                // cannot release the pointer twice.
                finger_.reset();
                input.PointerUp(kNowhere);  // a press held then clicks nothing
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace engine::sdl
