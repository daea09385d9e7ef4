#pragma once

#include "platform/core/Math.h"

namespace engine {

// The canvas is the root rectangle every scene lays out in: portrait, y up.
// A scene with a wide layout may turn it (Engine::SetCanvasSize).
inline constexpr Vec2 kCanvasSize{1080, 1920};

// The rectangle of a scene object, laid out inside its parent's rectangle the
// way UI layout usually works: the anchors pick a point (or an area) of the
// parent, the pivot is the point of this rectangle placed there, offset by the
// anchored position. y grows upwards.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    float rotation = 0;  // degrees, counter-clockwise; drawing only

    // Size of the rectangle given the size of the parent's rectangle.
    Vec2 Size(Vec2 parentSize) const {
        return {parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    }

    // Position of the pivot relative to the parent's pivot, in the parent's
    // unscaled units.
    Vec2 LocalPosition(Vec2 parentSize, Vec2 parentPivot) const {
        Vec2 anchorRef{Lerp(anchorMin.x, anchorMax.x, pivot.x), Lerp(anchorMin.y, anchorMax.y, pivot.y)};
        return {(anchorRef.x - parentPivot.x) * parentSize.x + anchoredPosition.x,
                (anchorRef.y - parentPivot.y) * parentSize.y + anchoredPosition.y};
    }

    // Fill the whole parent.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

// Where a rectangle lies on the canvas: its corners after every parent's
// position and scale.
struct CanvasRect {
    float left = 0, bottom = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const {
        return p.x >= left && p.x <= left + width && p.y >= bottom && p.y <= bottom + height;
    }
    Vec2 Center() const { return {left + width / 2, bottom + height / 2}; }
};

}  // namespace engine
