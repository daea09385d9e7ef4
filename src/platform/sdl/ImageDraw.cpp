// How the tree renderer draws an Image: plain, sliced or filled, from a
// sprite or as a (rounded) rectangle of its colour.
#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/sdl/TreeRenderer.h"
#include "platform/ui/Image.h"

namespace engine::sdl {

namespace {
Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Shrinks the rectangle to the sprite's aspect, placed by the pivot.
CanvasRect FitAspect(CanvasRect r, float spriteAspect, Vec2 pivot) {
    if (spriteAspect <= 0 || r.width == 0 || r.height == 0) return r;
    float aspect = std::fabs(r.width / r.height);
    if (aspect > spriteAspect) {
        float w = std::copysign(std::fabs(r.height) * spriteAspect, r.width);
        r.left += (r.width - w) * pivot.x;
        r.width = w;
    } else {
        float h = std::copysign(std::fabs(r.width) / spriteAspect, r.height);
        r.bottom += (r.height - h) * pivot.y;
        r.height = h;
    }
    return r;
}

// A slice of a radial fill on the square -1..1 (y up), between two points of
// the turn (0 at the top, 1 all the way round): the centre, then the edge
// points from one to the other.
void RadialOutline(float from, float to, bool clockwise, std::vector<Vec2>& out) {
    out.clear();
    out.push_back({0, 0});
    float side = clockwise ? 1.0f : -1.0f;
    auto edge = [&](float turn) {
        float angle = turn * 2 * static_cast<float>(M_PI);
        Vec2 d{side * std::sin(angle), std::cos(angle)};
        float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return Vec2{d.x / m, d.y / m};
    };
    out.push_back(edge(from));
    for (int k = 0; k < 4; ++k) {
        float corner = 0.125f + 0.25f * k;
        if (corner > from && corner < to)
            out.push_back({side * (k < 2 ? 1.0f : -1.0f), k == 0 || k == 3 ? 1.0f : -1.0f});
    }
    out.push_back(edge(to));
}
}  // namespace

void TreeRenderer::DrawImage(const Node& n, const Image& image) {
    if (hidden_.count(&image)) return;
    Color c = image.color;
    if (auto it = tints_.find(&image); it != tints_.end()) c = Times(c, it->second);
    if (c.a <= 0) return;
    const Transform& t = n.t;
    CanvasRect r = n.rect;

    if (!image.sprite) {
        if (image.type == Image::Type::Filled) return DrawFilled(n, image, r, {}, {}, c);
        float s = std::min(std::fabs(n.scale.x), std::fabs(n.scale.y));
        return list_.RoundedRect(t, r, image.cornerRadius * s, c);
    }
    const Sprite& sprite = *image.sprite;
    int ownWidth = 0, ownHeight = 0;
    if (!sprite.texture || !textures_.Measure(sprite.texture, ownWidth, ownHeight)) return;
    Region own{sprite.x, sprite.y, sprite.width > 0 ? sprite.width : float(ownWidth),
               sprite.height > 0 ? sprite.height : float(ownHeight)};
    if (own.width <= 0 || own.height <= 0) return;
    if (image.preserveAspect && image.type != Image::Type::Sliced)
        r = FitAspect(r, own.width / own.height, n.object->rect().pivot);

    // How many texture pixels each of the sprite's own pixels needs on screen.
    float unitsPerPixel = sprite.pixelsPerUnit > 0 ? 100.0f / sprite.pixelsPerUnit : 1.0f;
    float need;
    if (image.type == Image::Type::Sliced)
        need = unitsPerPixel * std::max(std::fabs(n.scale.x) * t.ScaleX(), std::fabs(n.scale.y) * t.ScaleY());
    else
        need = std::max(std::fabs(r.width) * t.ScaleX() / own.width,
                        std::fabs(r.height) * t.ScaleY() / own.height);
    TextureRef tex = textures_.Get(sprite.texture, need);
    if (!tex) return;
    // A raster of an SVG may be larger than the texture's own size.
    float kx = float(tex.width) / ownWidth, ky = float(tex.height) / ownHeight;
    Region src{own.x * kx, own.y * ky, own.width * kx, own.height * ky};

    switch (image.type) {
        case Image::Type::Simple:
            list_.Picture(t, r, tex, src, c);
            break;
        case Image::Type::Sliced:
            DrawSliced(n, r, tex, src, unitsPerPixel, sprite.border, kx, c);
            break;
        case Image::Type::Filled:
            DrawFilled(n, image, r, tex, src, c);
            break;
    }
}

void TreeRenderer::DrawSliced(const Node& n, const CanvasRect& rect, TextureRef tex, Region src,
                              float unitsPerPixel, const float border[4], float k, Color c) {
    const Transform& t = n.t;
    CanvasRect r = Normalized(rect);
    float sx = std::fabs(n.scale.x), sy = std::fabs(n.scale.y);
    // Borders on the canvas: left, bottom, right, top.
    float b[4] = {border[0] * unitsPerPixel * sx, border[1] * unitsPerPixel * sy,
                  border[2] * unitsPerPixel * sx, border[3] * unitsPerPixel * sy};
    if (b[0] + b[1] + b[2] + b[3] <= 0) return list_.Picture(t, r, tex, src, c);
    // A rectangle smaller than its borders shrinks them alike.
    if (float across = b[0] + b[2]; across > r.width && across > 0)
        b[0] *= r.width / across, b[2] *= r.width / across;
    if (float up = b[1] + b[3]; up > r.height && up > 0) b[1] *= r.height / up, b[3] *= r.height / up;

    float xs[4] = {r.left, r.left + b[0], r.left + r.width - b[2], r.left + r.width};
    float ys[4] = {r.bottom, r.bottom + b[1], r.bottom + r.height - b[3], r.bottom + r.height};
    // Texture columns left to right; rows from the bottom of the sprite up.
    float u[4] = {src.x, src.x + border[0] * k, src.x + src.width - border[2] * k, src.x + src.width};
    float v[4] = {src.y + src.height, src.y + src.height - border[1] * k, src.y + border[3] * k, src.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            CanvasRect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            Region part{u[i], v[j + 1], u[i + 1] - u[i], v[j] - v[j + 1]};
            if (piece.width <= 0 || piece.height <= 0 || part.width <= 0 || part.height <= 0) continue;
            list_.Picture(t, piece, tex, part, c, true);
        }
    }
}

void TreeRenderer::DrawFilled(const Node& n, const Image& image, const CanvasRect& r, TextureRef tex,
                              Region src, Color c) {
    float amount = image.fillAmount();
    if (amount <= 0) return;
    // A ring that empties over seconds changes its picture a few times a
    // second, not on every frame (each change draws the whole window).
    if (image.fillMethod == Image::FillMethod::Radial360) amount = std::min(1.0f, std::ceil(amount * 100) / 100);
    const Transform& t = n.t;
    auto piece = [&](const CanvasRect& dst, Region part) {
        if (tex)
            list_.Picture(t, dst, tex, part, c);
        else
            list_.Fill(t, dst, c);
    };
    if (amount >= 1) return piece(r, src);
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal:
            // From the left.
            return piece({r.left, r.bottom, r.width * amount, r.height},
                         {src.x, src.y, src.width * amount, src.height});
        case Image::FillMethod::Vertical:
            // From the bottom: the lower rows of the sprite.
            return piece({r.left, r.bottom, r.width, r.height * amount},
                         {src.x, src.y + src.height * (1 - amount), src.width, src.height * amount});
        case Image::FillMethod::Radial360: {
            float cx = r.left + r.width / 2, cy = r.bottom + r.height / 2;
            float side = image.fillClockwise ? 1.0f : -1.0f;
            // Whole quarters are plain pictures; only the one in progress needs triangles.
            int whole = static_cast<int>(amount * 4);
            for (int q = 0; q < whole; ++q) {
                float u0 = q < 2 ? 0.0f : -1.0f, v0 = q == 0 || q == 3 ? 0.0f : -1.0f;
                if (side < 0) u0 = -1 - u0;
                CanvasRect part{cx + u0 * r.width / 2, cy + v0 * r.height / 2, r.width / 2, r.height / 2};
                piece(part, {src.x + (u0 + 1) / 2 * src.width, src.y + (1 - (v0 + 1)) / 2 * src.height,
                             src.width / 2, src.height / 2});
            }
            if (amount * 4 - whole <= 0) return;
            // The fan reaches a pixel back under the last whole quarter: the
            // software rasteriser leaves the column along a shared edge empty.
            float from = whole / 4.0f;
            if (whole > 0) {
                float radius = std::max(std::fabs(r.width) * t.ScaleX(), std::fabs(r.height) * t.ScaleY()) / 2;
                if (radius > 0) from -= 1.0f / (2 * static_cast<float>(M_PI) * radius);
            }
            RadialOutline(from, amount, image.fillClockwise, points_);
            uv_.clear();
            for (Vec2& p : points_) {
                if (tex)
                    uv_.push_back({(src.x + (p.x + 1) / 2 * src.width) / tex.width,
                                   (src.y + (1 - p.y) / 2 * src.height) / tex.height});
                p = {cx + p.x * r.width / 2, cy + p.y * r.height / 2};
            }
            list_.Fan(t, points_, uv_, tex.texture, c);
            return;
        }
    }
}

}  // namespace engine::sdl
