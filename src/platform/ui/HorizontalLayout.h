#pragma once

#include "platform/core/Component.h"

namespace engine {

// Lines up the active children of its object from left to right, centred
// vertically, every frame (children come and go as the game runs).
class HorizontalLayout : public Component {
public:
    float spacing = 8;
    float paddingLeft = 0;

protected:
    void Update() override;
};

}  // namespace engine
