/*
 * Awake starts one endless tween; showing or hiding the arrow only switches its object's active
 * state.
 */
#include "hud/MyTurnArrowIndicator.h"

#include "platform/core/Object.h"
#include "platform/tween/Tween.h"

namespace crossrace {

void MyTurnArrowIndicator::Awake() {
    howMuchUP = 50;
    speed = 0.85f;
    rect_ = &rect();
    // Read before the tween starts: the arrow swings between this height and 50 above it.
    float y = gameObject()->LocalPosition().y;
    engine::tween::LocalMoveY(gameObject(), y + howMuchUP, speed)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetLink(this);
}

void MyTurnArrowIndicator::EnableMovement() { gameObject()->SetActive(true); }

void MyTurnArrowIndicator::DisableMovement() { gameObject()->SetActive(false); }

}  // namespace crossrace
