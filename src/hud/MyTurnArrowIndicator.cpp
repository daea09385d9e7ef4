#include "hud/MyTurnArrowIndicator.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace crossrace {

void MyTurnArrowIndicator::Awake() {
    howMuchUP = 50;
    speed = 0.85f;
    rect_ = &rect();
    baseY_ = gameObject()->LocalPosition().y;
    since_ = engine::Time::time;
}

void MyTurnArrowIndicator::Update() {
    // Up and down for ever, in steps a few pixels apart: a smooth glide would
    // draw the whole window on every frame of every turn.
    double phase = std::fmod(engine::Time::time - since_, 2.0 * speed) / speed;
    double up = phase <= 1 ? phase : 2 - phase;
    float y = baseY_ + kStep * std::round(static_cast<float>(up) * howMuchUP / kStep);
    auto p = gameObject()->LocalPosition();
    if (p.y != y) {
        p.y = y;
        gameObject()->SetLocalPosition(p);
    }
}

void MyTurnArrowIndicator::EnableMovement() { gameObject()->SetActive(true); }

void MyTurnArrowIndicator::DisableMovement() { gameObject()->SetActive(false); }

}  // namespace crossrace
