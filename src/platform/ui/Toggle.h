#pragma once

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {

class Image;

// An on/off switch; a click flips it and tells the listeners.
class Toggle : public Cloneable<Toggle> {
public:
    Callback<bool> onValueChanged;
    bool interactable = true;
    Image* checkmark = nullptr;  // shown while on

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) {
        if (isOn_ == value) return;
        isOn_ = value;
        onValueChanged(value);
    }
    // Sets the value without telling anybody (scene set-up, loading settings).
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    void Click() {
        if (IsInteractable()) SetIsOn(!isOn_);
    }

private:
    bool isOn_ = false;
};

}  // namespace engine
