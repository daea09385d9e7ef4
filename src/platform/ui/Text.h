#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

// A text label drawn in the object's rectangle.
class Text : public Cloneable<Text> {
public:
    enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

    std::string text;
    float fontSize = 40;
    Color color = Color::White();
    Align alignment = Align::Center;
    bool wrap = true;
    // One line that would run past the rectangle is drawn smaller to fit it
    // (names, which players choose and may make long).
    bool shrinkToFit = false;
    bool bold = false;
    bool raycastTarget = false;
};

}  // namespace engine
