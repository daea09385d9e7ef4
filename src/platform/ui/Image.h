#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

namespace engine {

// A picture on a scene object's rectangle. A sliced image keeps its sprite's
// borders unstretched (panels, buttons). A filled image shows only part of its
// sprite, by fillAmount (0..1), for countdown rings and bars. Without a sprite
// the rectangle is filled with the colour.
class Image : public Cloneable<Image> {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    SpriteRef sprite;
    Color color = Color::White();
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;  // takes pointer input
    float cornerRadius = 0;     // without a sprite: rounded corners, in canvas units

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float value) { fillAmount_ = Clamp01(value); }

private:
    float fillAmount_ = 1;
};

}  // namespace engine
