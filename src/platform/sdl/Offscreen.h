#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/TreeRenderer.h"

namespace engine::sdl {

// A picture of frames without a window: the tree renderer on SDL's software
// renderer over a surface. Needs no display and no SDL video.
class Offscreen {
public:
    Offscreen(int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // False when the surface or the renderer could not be made (error() says why).
    bool ok() const { return tree_ != nullptr; }
    const std::string& error() const { return error_; }

    // Draws a frame of the engine's objects onto the surface.
    void Draw(Engine& engine);
    SDL_Surface* surface() const { return surface_; }
    TreeRenderer& renderer() { return *tree_; }
    // The colour of one pixel of the surface (x right, y down).
    SDL_Color Pixel(int x, int y) const;
    // Writes the surface as PNG; false, with the reason in error(), when it cannot.
    bool SavePng(const std::string& path);

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<TreeRenderer> tree_;
    std::string error_;
};

}  // namespace engine::sdl
