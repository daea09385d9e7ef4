#pragma once

#include "platform/core/Component.h"

namespace engine {
class Object;
}

namespace crossrace {

// Keys in a match: Space or Enter rolls when the die is yours, 1-4 picks the
// n-th movable pawn, Esc opens (or closes) the choice to leave.
class MatchKeyboard : public engine::Component {
public:
    engine::Object* leaveChoice = nullptr;

protected:
    void Update() override;
};

}  // namespace crossrace
