#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Object;
}

namespace crossrace::app {

// Plays the human seats of this device as a person would: after a short
// pause it clicks the die when it can be clicked, then one of the pawns that
// light up (through the same pointer input a player uses).
class Autopilot : public engine::Component {
public:
    double minPause = 0.4;
    double maxPause = 1.2;

protected:
    void Update() override;

private:
    engine::Object* Target() const;
    static bool StillClickable(engine::Object* target);
    engine::Object* target_ = nullptr;
    double clickAt_ = -1;
};

}  // namespace crossrace::app
