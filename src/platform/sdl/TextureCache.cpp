#include "platform/sdl/TextureCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log/Log.h"

namespace engine::sdl {

namespace {
// Larger rasters cost more memory than they could show on any screen.
constexpr int kMaxSide = 4096;
// SVG rasters kept per texture: the sizes of a scale tween's loop, not one per frame forever.
constexpr std::size_t kMaxRasters = 16;
// New rasters made per frame; beyond that the nearest one is scaled, until the
// next frames make the rest. A picture that grows in a tween costs a raster a
// frame, not all of them at once.
constexpr int kRastersPerFrame = 2;
constexpr std::uint64_t kSweepEvery = 120;
// Tested only on sweeps: a raster last used in frame 1 is 239 frames old at 240 and stays, then
// goes at 360.
constexpr std::uint64_t kRasterIdleFrames = 300;

bool EndsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The unsigned char matters: tolower is undefined for negative values, which bytes of a
    // non-ASCII path can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Takes over the surface and frees it whether or not the texture is made. Null passes through, so
// a loader's result can be handed in directly.
SDL_Texture* ToTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    return tex;
}

// Width and height 0 give the size the file states.
SDL_Surface* RasteriseSvg(const std::vector<Uint8>& data, int width, int height) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, height);
    // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here.
    SDL_RWclose(rw);
    return s;
}
}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}

TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_) Free(e);
}

// Entries have no destructor that does this, so it must run before one is erased.
void TextureCache::Free(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    for (auto& r : e.rasters) SDL_DestroyTexture(r.texture);
    e.rasters.clear();
}

// Null when there is nothing to draw. Failed entries stay in the map, so a bad file is not read
// and logged again every frame. The pointer holds until the entry is erased, as map nodes don't
// move.
TextureCache::Entry* TextureCache::Find(const std::shared_ptr<Texture>& texture) {
    if (!texture) return nullptr;
    auto it = entries_.find(texture.get());
    // The weak pointer tells a living owner from a dead one whose address was used again.
    if (it != entries_.end() && it->second.owner.lock() != texture) {
        // The old Texture is gone and a new one took its address.
        Free(it->second);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        it = entries_.emplace(texture.get(), Entry{}).first;
        it->second.owner = texture;
        Load(it->second, *texture);
    }
    Entry& e = it->second;
    e.lastUsed = frame_;
    // Only pixels made in code are compared by version; a file's picture is not read again.
    if (!e.failed && texture->path.empty() && e.version != texture->version) Upload(e, *texture);
    return e.failed ? nullptr : &e;
}

void TextureCache::Load(Entry& e, const Texture& texture) {
    if (!texture.path.empty()) {
        if (EndsWithSvg(texture.path)) {
            std::ifstream in(texture.path, std::ios::binary);
            e.svgData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            e.svg = true;
            e.texture = e.svgData.empty() ? nullptr : Made(RasteriseSvg(e.svgData, 0, 0));
        } else {
            e.texture = Made(IMG_Load(texture.path.c_str()));
        }
        if (!e.texture) {
            Log::Error("Picture '" + texture.path + "' couldn't be loaded: " + SDL_GetError());
            e.failed = true;
            return;
        }
        SDL_QueryTexture(e.texture, nullptr, nullptr, &e.width, &e.height);
        return;
    }
    if (texture.rgba.empty()) {
        e.failed = true;  // a sprite with no picture draws nothing
        return;
    }
    Upload(e, texture);
}

void TextureCache::Upload(Entry& e, const Texture& texture) {
    e.version = texture.version;
    int w = texture.width, h = texture.height;
    bool sane = w > 0 && h > 0 && w <= 16384 && h <= 16384 &&
                texture.rgba.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (!sane) {
        Log::Error("Picture pixels don't match their size " + std::to_string(w) + "x" + std::to_string(h));
        if (e.texture) SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
        e.failed = true;
        return;
    }
    if (e.texture && (e.width != w || e.height != h)) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
    }
    if (!e.texture) {
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!e.texture) {
            Log::Error(std::string("Picture couldn't be made: ") + SDL_GetError());
            e.failed = true;
            return;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        e.width = w;
        e.height = h;
    }
    SDL_UpdateTexture(e.texture, nullptr, texture.rgba.data(), w * 4);
    ++changes_;
}

bool TextureCache::Measure(const std::shared_ptr<Texture>& texture, int& width, int& height) {
    Entry* e = Find(texture);
    if (!e || e->width <= 0 || e->height <= 0) return false;
    // For pixels made in code the Texture's size is the input that Upload checks, so it is left
    // alone.
    if (!texture->path.empty()) {
        texture->width = e->width;
        texture->height = e->height;
    }
    width = e->width;
    height = e->height;
    return true;
}

TextureRef TextureCache::RasterAt(Entry& e, int width, int height) {
    Raster* nearest = nullptr;
    for (auto& r : e.rasters) {
        if (r.asked == width) {
            r.lastUsed = frame_;
            return {r.texture, r.width, r.height};
        }
        if (!nearest || std::abs(r.width - width) < std::abs(nearest->width - width)) nearest = &r;
    }
    if (rastersThisFrame_ >= kRastersPerFrame) {
        if (nearest && std::abs(nearest->width - width) < std::abs(e.width - width)) {
            nearest->lastUsed = frame_;
            return {nearest->texture, nearest->width, nearest->height};
        }
        return {e.texture, e.width, e.height};
    }
    ++rastersThisFrame_;
    SDL_Texture* tex = Made(RasteriseSvg(e.svgData, width, height));
    if (!tex) return {e.texture, e.width, e.height};
    if (e.rasters.size() >= kMaxRasters) {
        auto oldest =
            std::min_element(e.rasters.begin(), e.rasters.end(),
                             [](const Raster& a, const Raster& b) { return a.lastUsed < b.lastUsed; });
        SDL_DestroyTexture(oldest->texture);
        e.rasters.erase(oldest);
    }
    Raster r;
    r.asked = width;
    r.texture = tex;
    SDL_QueryTexture(tex, nullptr, nullptr, &r.width, &r.height);
    r.lastUsed = frame_;
    e.rasters.push_back(r);
    return {tex, r.width, r.height};
}

TextureRef TextureCache::Get(const std::shared_ptr<Texture>& texture, float scale) {
    Entry* e = Find(texture);
    if (!e) return {};
    // Written as !(scale > 0) so that NaN also gets the own size.
    if (!e->svg || !(scale > 0)) return {e->texture, e->width, e->height};
    // Rounds up, but the 0.01 absorbs float noise: 150.00001 becomes 150 rather than 151, while
    // 100.1 still becomes 101.
    int w = static_cast<int>(std::ceil(e->width * scale - 0.01f));
    int h = static_cast<int>(std::ceil(e->height * scale - 0.01f));
    w = std::clamp(w, 1, kMaxSide);
    h = std::clamp(h, 1, kMaxSide);
    if (w == e->width) return {e->texture, e->width, e->height};
    return RasterAt(*e, w, h);
}

SDL_Texture* TextureCache::Made(SDL_Surface* surface) {
    ++changes_;
    return ToTexture(renderer_, surface);
}

// Call once per frame, or RasterAt's allowance is never renewed. An entry whose Texture still
// lives keeps its own-size texture however long it is idle; only its rasters age out.
void TextureCache::EndFrame() {
    ++frame_;
    rastersThisFrame_ = 0;
    if (frame_ % kSweepEvery != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (e.owner.expired()) {
            Free(e);
            it = entries_.erase(it);
            continue;
        }
        std::erase_if(e.rasters, [&](const Raster& r) {
            if (frame_ - r.lastUsed < kRasterIdleFrames) return false;
            SDL_DestroyTexture(r.texture);
            return true;
        });
        ++it;
    }
}

}  // namespace engine::sdl
