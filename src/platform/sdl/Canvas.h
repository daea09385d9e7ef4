#pragma once

#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/RectTransform.h"

namespace engine::sdl {

inline constexpr float kCanvasWidth = kCanvasSize.x;
inline constexpr float kCanvasHeight = kCanvasSize.y;

// The same rectangle with a positive width and height (a mirrored object has
// negative ones).
inline CanvasRect Normalized(const CanvasRect& r) {
    CanvasRect n = r;
    if (n.width < 0) n.left += n.width, n.width = -n.width;
    if (n.height < 0) n.bottom += n.height, n.height = -n.height;
    return n;
}

// A point no object covers: where pointer events outside the canvas go, so
// that they press nothing but still end a text field's editing.
inline constexpr Vec2 kNowhere{-1.0e6f, -1.0e6f};

// Where the canvas lies in an output of some pixel size: as large as fits,
// aspect kept, centred, with bars on the sides that are too long.
struct Letterbox {
    int outputWidth = 0, outputHeight = 0;
    float canvasWidth = kCanvasWidth, canvasHeight = kCanvasHeight;
    float scale = 1;                 // output pixels per canvas unit
    float offsetX = 0, offsetY = 0;  // output pixel of the canvas's top left corner

    static Letterbox Fit(int width, int height, Vec2 canvas = kCanvasSize) {
        Letterbox box;
        box.outputWidth = width;
        box.outputHeight = height;
        box.canvasWidth = canvas.x;
        box.canvasHeight = canvas.y;
        if (width <= 0 || height <= 0) return box;
        box.scale = std::fmin(width / canvas.x, height / canvas.y);
        // Whole pixels, so that edges on the canvas border stay sharp.
        box.offsetX = std::floor((width - canvas.x * box.scale) / 2);
        box.offsetY = std::floor((height - canvas.y * box.scale) / 2);
        return box;
    }

    // Output pixel (y down) to canvas point (y up), and back.
    Vec2 ToCanvas(float px, float py) const {
        return {(px - offsetX) / scale, canvasHeight - (py - offsetY) / scale};
    }
    Vec2 ToOutput(Vec2 canvas) const {
        return {offsetX + canvas.x * scale, offsetY + (canvasHeight - canvas.y) * scale};
    }
    bool OnCanvas(Vec2 p) const { return p.x >= 0 && p.x <= canvasWidth && p.y >= 0 && p.y <= canvasHeight; }
};

// An affine map from canvas points to output pixels: the letterbox, with the
// rotations of an object and its parents on the way.
//   out.x = a*x + c*y + tx,  out.y = b*x + d*y + ty
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Transform Of(const Letterbox& box) {
        return {box.scale, 0, 0, -box.scale, box.offsetX, box.offsetY + box.canvasHeight * box.scale};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // No rotation: rectangles stay rectangles along the pixel grid.
    bool AxisAligned() const { return b == 0 && c == 0; }
    // Output pixels per canvas unit along the canvas's x and y.
    float ScaleX() const { return std::sqrt(a * a + b * b); }
    float ScaleY() const { return std::sqrt(c * c + d * d); }

    // This map after turning the canvas by `degrees` (counter-clockwise) around
    // `pivot`.
    Transform Rotated(Vec2 pivot, float degrees) const {
        if (degrees == 0) return *this;
        float rad = degrees * static_cast<float>(M_PI) / 180.0f;
        float cs = std::cos(rad), sn = std::sin(rad);
        // R(p) = pivot + rot(p - pivot); compose this * R.
        float ra = cs, rb = sn, rc = -sn, rd = cs;
        float rtx = pivot.x - cs * pivot.x + sn * pivot.y;
        float rty = pivot.y - sn * pivot.x - cs * pivot.y;
        Transform t;
        t.a = a * ra + c * rb;
        t.b = b * ra + d * rb;
        t.c = a * rc + c * rd;
        t.d = b * rc + d * rd;
        t.tx = a * rtx + c * rty + tx;
        t.ty = b * rtx + d * rty + ty;
        return t;
    }
};

}  // namespace engine::sdl
