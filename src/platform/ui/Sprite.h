#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

// Picture data a sprite shows: a file of the app's assets (SVG or PNG), or
// pixels made in code (RGBA, 8 bits each, rows top to bottom).
struct Texture {
    std::string path;                 // asset file, or empty
    int width = 0, height = 0;        // pixel size; 0 until known for files
    std::vector<std::uint8_t> rgba;   // pixels made in code
    std::uint64_t version = 1;        // changes when the pixels change
};

// The part of a texture an image shows.
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    // Region in texture pixels, y counted from the top row; width 0 means the
    // whole texture.
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    // For sliced drawing: edges in sprite pixels that keep their size
    // (left, bottom, right, top); the middle stretches.
    float border[4] = {0, 0, 0, 0};

    static std::shared_ptr<Sprite> FromFile(const std::string& name, const std::string& path) {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = std::make_shared<Texture>();
        s->texture->path = path;
        return s;
    }
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> tex, float x, float y, float w, float h,
                                               Vec2 pivot, float pixelsPerUnit) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(tex);
        s->x = x;
        s->y = y;
        s->width = w;
        s->height = h;
        s->pivot = pivot;
        s->pixelsPerUnit = pixelsPerUnit;
        return s;
    }
};

using SpriteRef = std::shared_ptr<Sprite>;

}  // namespace engine
