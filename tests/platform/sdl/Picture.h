#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/sdl/Offscreen.h"
#include "platform/ui/Image.h"

namespace sdl_testing {

// A small engine and a surface to draw it on. A quarter of the canvas's size
// keeps the tests quick; the letterbox maps canvas points to its pixels.
// With CROSSRACE_TEST_PICTURES set to a folder, Save writes the picture there.
struct Picture : ::testing::Test {
    static constexpr int kWidth = 270, kHeight = 480;

    engine::Engine engine;
    std::unique_ptr<engine::sdl::Offscreen> screen =
        std::make_unique<engine::sdl::Offscreen>(kWidth, kHeight);

    engine::Image* Box(const std::string& name, engine::Vec2 pos, engine::Vec2 size, engine::Color color,
                       engine::Object* parent = nullptr) {
        engine::Object* o = engine.CreateObject(name, parent);
        o->rect().anchoredPosition = pos;
        o->rect().sizeDelta = size;
        auto* image = o->AddComponent<engine::Image>();
        image->color = color;
        return image;
    }

    void Draw() { screen->Draw(engine); }

    // The pixel that shows this canvas point.
    SDL_Color At(engine::Vec2 canvas) const {
        engine::Vec2 p = screen->renderer().letterbox().ToOutput(canvas);
        return screen->Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static bool Near(SDL_Color got, engine::Color want, int tolerance = 3) {
        auto ch = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
        return std::abs(got.r - ch(want.r)) <= tolerance && std::abs(got.g - ch(want.g)) <= tolerance &&
               std::abs(got.b - ch(want.b)) <= tolerance;
    }
    bool Shows(engine::Vec2 canvas, engine::Color want, int tolerance = 3) const {
        return Near(At(canvas), want, tolerance);
    }
    bool IsBackground(engine::Vec2 canvas) const { return Shows(canvas, engine::Color(0, 0, 0), 0); }

    // Pixels inside a canvas rectangle that are not the background.
    int InkIn(const engine::CanvasRect& r) const {
        int ink = 0;
        ForInk(r, [&](int, int) { ++ink; });
        return ink;
    }
    // The pixel column just right of the rightmost ink in the rectangle (0: none).
    int InkRight(const engine::CanvasRect& r) const {
        int right = 0;
        ForInk(r, [&](int x, int) { right = std::max(right, x + 1); });
        return right;
    }
    template <class F>
    void ForInk(const engine::CanvasRect& r, F f) const {
        const auto& box = screen->renderer().letterbox();
        engine::Vec2 a = box.ToOutput({r.left, r.bottom + r.height});
        engine::Vec2 b = box.ToOutput({r.left + r.width, r.bottom});
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                SDL_Color c = screen->Pixel(x, y);
                if (c.r + c.g + c.b > 0) f(x, y);
            }
    }

    void Save(const std::string& name) {
        if (const char* dir = std::getenv("CROSSRACE_TEST_PICTURES"); dir && *dir)
            screen->SavePng(std::string(dir) + "/" + name + ".png");
    }
};

}  // namespace sdl_testing
