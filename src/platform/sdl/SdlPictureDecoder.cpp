/*
 * Turns an encoded picture in memory into a Texture of tightly packed RGBA rows, or returns null
 * with the reason in error.
 */
#include "platform/sdl/SdlPictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine::sdl {

std::shared_ptr<Texture> SdlPictureDecoder::Decode(const std::string& bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close rw, also when loading fails.
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        error = IMG_GetError();
        return nullptr;
    }
    // Checked before the conversion, which would allocate a second surface of this size.
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxSide || loaded->h > kMaxSide) {
        SDL_FreeSurface(loaded);
        error = "picture too large";
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = SDL_GetError();
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->width = rgba->w;
    t->height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    t->rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may exceed width * 4, while the Texture's rows
    // have no padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(t->rgba.data() + row * static_cast<std::size_t>(y),
                    static_cast<const Uint8*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return t;
}

}  // namespace engine::sdl
