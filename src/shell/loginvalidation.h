#pragma once

#include "platform/core/Component.h"

namespace crossrace {

// The first scene's router: keeps the screen awake, applies the stored
// identity and goes to the menu when the player has logged in, else to the
// login.
class loginvalidation : public engine::Component {
protected:
    void Awake() override;
};

}  // namespace crossrace
