#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

namespace engine {

// A picture on a scene object's rectangle. A filled image shows only part of
// its sprite, by fillAmount (0..1), for countdown rings and bars.
class Image : public Cloneable<Image> {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    SpriteRef sprite;
    Color color = Color::White();
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;  // takes pointer input

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float value) { fillAmount_ = Clamp01(value); }

private:
    float fillAmount_ = 1;
};

}  // namespace engine
