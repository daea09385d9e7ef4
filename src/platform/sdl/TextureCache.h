#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/Painter.h"
#include "platform/ui/Sprite.h"

namespace engine::sdl {

// The renderer's textures for the sprites' Textures, by Texture. Files are
// loaded once (PNG at their size; SVG rasterised at the size they are drawn,
// one raster per size, so they stay sharp); pixels made in code are uploaded
// again when their version changes. A Texture that is gone takes its entries
// with it; a file that cannot be read is logged once and draws nothing.
class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture's size in its own pixels (an SVG's as the file gives it);
    // false when it has no picture. Fills in a file's texture.width and height.
    bool Measure(const std::shared_ptr<Texture>& texture, int& width, int& height);
    // The picture to draw, for a drawing that needs `scale` texture pixels per
    // pixel of the texture's own size. For SVG the result may be larger than
    // the texture's own size; regions scale with its size over the own size.
    TextureRef Get(const std::shared_ptr<Texture>& texture, float scale);

    // Drops what has not been drawn for a while.
    void EndFrame();
    // Counts the textures made or given new pixels: a handle drawn before may show other pixels now.
    std::uint64_t Changes() const { return changes_; }
    std::size_t Size() const { return entries_.size(); }

private:
    struct Raster {
        int asked = 0;  // the width it was made for; it may come out a pixel off
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Entry {
        std::weak_ptr<Texture> owner;
        bool failed = false;
        bool svg = false;
        std::uint64_t version = 0;       // of the uploaded pixels
        int width = 0, height = 0;       // own size
        SDL_Texture* texture = nullptr;  // PNG, pixels, or the SVG at its own size
        std::vector<Uint8> svgData;
        std::vector<Raster> rasters;  // SVG at drawn sizes
        std::uint64_t lastUsed = 0;
    };

    Entry* Find(const std::shared_ptr<Texture>& texture);
    void Load(Entry& e, const Texture& texture);
    void Upload(Entry& e, const Texture& texture);
    TextureRef RasterAt(Entry& e, int width, int height);
    void Free(Entry& e);
    SDL_Texture* Made(SDL_Surface* surface);

    SDL_Renderer* renderer_;
    std::map<const Texture*, Entry> entries_;
    std::uint64_t frame_ = 0;
    int rastersThisFrame_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace engine::sdl
