#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crossrace::web {

// An RGBA picture in memory, rows top to bottom.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The canvas as a PNG file (8-bit RGBA, zlib-compressed).
std::string EncodePng(const Canvas& canvas);

}  // namespace crossrace::web
