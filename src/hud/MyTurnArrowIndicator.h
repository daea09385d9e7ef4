#pragma once

#include "platform/core/Component.h"

namespace crossrace {

// The arrow over the panel of the seat whose turn it is; it bobs for ever.
class MyTurnArrowIndicator : public engine::Component {
public:
    float howMuchUP = 50;
    float speed = 0.85f;
    engine::RectTransform* rect_ = nullptr;

    void EnableMovement();
    void DisableMovement();

protected:
    void Awake() override;
    void Update() override;

private:
    static constexpr float kStep = 5;  // pixels between two positions
    float baseY_ = 0;
    double since_ = 0;
};

}  // namespace crossrace
