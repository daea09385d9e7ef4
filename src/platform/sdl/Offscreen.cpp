/*
 * Renders frames in memory: a 32-bit surface, a software renderer that draws into it, and a
 * TreeRenderer on top, made in that order. When a step fails the later ones stay null, which Draw,
 * Pixel and SavePng check for.
 */
#include "platform/sdl/Offscreen.h"

#include <SDL_image.h>

namespace engine::sdl {

Offscreen::Offscreen(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error_ = SDL_GetError();
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error_ = SDL_GetError();
        return;
    }
    tree_ = std::make_unique<TreeRenderer>(renderer_);
}

Offscreen::~Offscreen() {
    // Teardown runs backwards: the tree uses the renderer, and the renderer draws into the
    // surface.
    tree_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Offscreen::Draw(Engine& engine) {
    if (!tree_) return;
    tree_->Draw(engine);
    // Drawing is queued; run it onto the surface now.
    SDL_RenderFlush(renderer_);
}

SDL_Color Offscreen::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    // The pitch counts bytes and may exceed 4 * w, so the row is found in bytes before it is read
    // as Uint32.
    auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_Color c;
    SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool Offscreen::SavePng(const std::string& path) {
    if (!surface_) return false;
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        error_ = IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine::sdl
