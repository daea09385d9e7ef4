#pragma once

#include "platform/core/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace crossrace {

// A bet tile of the lobby's stake pages: its stake, what the stake wins (the
// pool, stake x seats x 0.8) and, when the balance cannot cover it, why it
// cannot be picked. Pressed, it hands its stake to the lobby controller.
class test : public engine::Component {
public:
    engine::Text* betamt = nullptr;
    engine::Text* winamt = nullptr;
    // Shown instead of the winnings while the stake cannot be picked.
    engine::Text* reason = nullptr;
    float bet_ = 0;
    // On the private room's stake page.
    bool friends = false;

    void playgame();

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Button* button_ = nullptr;
};

}  // namespace crossrace
