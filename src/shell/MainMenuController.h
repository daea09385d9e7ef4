#pragma once

#include "platform/core/Component.h"

namespace engine {
class Image;
}

namespace crossrace {

// Shows the player's picture in the menu; while the player has none, the
// menu's own picture becomes theirs.
class MainMenuController : public engine::Component {
public:
    engine::Image* profileImage = nullptr;

    void SetUi();

protected:
    void Awake() override { SetUi(); }
};

}  // namespace crossrace
