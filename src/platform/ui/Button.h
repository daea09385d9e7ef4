#pragma once

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Image;

// A clickable area. Clicks reach it only while it is interactable, active and
// enabled; the backend draws it in its normal, hover, pressed or disabled look.
class Button : public Cloneable<Button> {
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    Callback<> onClick;
    bool interactable = true;
    Image* targetGraphic = nullptr;  // tinted by the state colours; the object's own image when null
    Color normalColor = Color::White();
    Color hoverColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // Clicks it as a pointer would: nothing when not interactable.
    void Click() {
        if (IsInteractable()) onClick();
    }

    State state() const {
        if (!interactable) return State::Disabled;
        if (pressed_) return State::Pressed;
        if (hovered_) return State::Hover;
        return State::Normal;
    }
    Color StateColor() const {
        switch (state()) {
            case State::Hover: return hoverColor;
            case State::Pressed: return pressedColor;
            case State::Disabled: return disabledColor;
            default: return normalColor;
        }
    }

private:
    friend class Input;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace engine
