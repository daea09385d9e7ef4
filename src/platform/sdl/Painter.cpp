/*
 * Draws rectangles, pictures, rounded rectangles and triangle fans through an SDL renderer.
 * Unrotated rectangles are snapped to whole pixels by Snap and drawn as copies or fills, while
 * turned ones go through Quad as triangles. On a software renderer, solid fills are copied from
 * cached strips of one colour; rounded shapes use cached textures, either one for the whole shape
 * or a disc for its corners. BeginFrame supplies the output width that the strips are cut to and
 * renews the frame's allowance of baked textures.
 */
#include "platform/sdl/Painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::sdl {

namespace {
Uint8 Channel(float v) {
    // Rounds to the nearest step instead of cutting off: 0.5 gives 127.5 and becomes 128.
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

// The layout is that of SDL_PIXELFORMAT_ARGB8888, so the result serves both as a pixel value and
// as a cache key. Opaque red is 0xFFFF0000.
Uint32 Packed(SDL_Color c) {
    return (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | Uint32(c.b);
}

// SDL keeps these values on the texture until they are changed, so a textured draw through
// Picture, Quad or Fan sets them anew. Otherwise the last picture's tint would carry over.
void Tint(SDL_Texture* tex, SDL_Color c) {
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
}

// Corners larger than this are filled square; nobody draws them that big.
constexpr int kMaxDisc = 1024;
// Colours and radii that change every frame (a tween) would pile up textures.
constexpr std::size_t kMaxDiscs = 64;
// At an output width of 1920, a strip takes 1921 * 64 * 4 bytes, about 0.5 MB, so a full cache
// holds about 16 MB.
constexpr std::size_t kMaxStrips = 32;
constexpr int kStripRows = 64;
// Small rounded rectangles, where a copy's fixed cost outweighs its pixels, are
// one copy of a texture of their own (a board cell); larger ones are corners
// and bands. At most a few new textures a frame: a size tween makes one a frame.
constexpr int kMaxBakedArea = 64 * 64;
// With at most 4096 pixels of 4 bytes each, a full cache stays within 2 MB.
constexpr std::size_t kMaxBaked = 128;
constexpr int kBakedPerFrame = 8;

// How much of the pixel (x, y) a rounded rectangle covers: soft over one pixel.
float Coverage(int x, int y, int w, int h, int r) {
    // Measures from the pixel's centre to the centre of the nearest corner arc; dx or dy is 0 for
    // pixels between the arcs, which are fully covered. In a 10 by 10 shape with radius 4, pixel
    // (0, 0) gets 0, (1, 0) about 0.2 and (1, 1) about 0.96.
    float cx = x + 0.5f, cy = y + 0.5f;
    float dx = std::max({r - cx, cx - (w - r), 0.0f});
    float dy = std::max({r - cy, cy - (h - r), 0.0f});
    if (dx == 0 || dy == 0) return 1;
    return Clamp01(r - std::sqrt(dx * dx + dy * dy) + 0.5f);
}
}  // namespace

SDL_Color ToSdl(Color c) {
    return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Plain fills and untextured triangles follow this mode. SDL's default does not blend, so a
    // translucent colour would replace what lies beneath it.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// The cached textures were made with the renderer, so the painter has to be destroyed while the
// renderer still exists.
Painter::~Painter() {
    for (auto& [key, tex] : discs_) SDL_DestroyTexture(tex);
    for (auto& [key, tex] : strips_) SDL_DestroyTexture(tex);
    for (auto& [key, tex] : baked_) SDL_DestroyTexture(tex);
}

void Painter::BeginFrame(int outputWidth) {
    bakedThisFrame_ = 0;
    if (outputWidth == outputWidth_) return;
    outputWidth_ = outputWidth;
    // Only the strips depend on the output width; discs and baked shapes stay valid after a
    // resize.
    for (auto& [key, tex] : strips_) SDL_DestroyTexture(tex);
    strips_.clear();
}

// Works from two opposite corners, so it holds only for unrotated maps. Edges are rounded, not
// sizes: a rectangle ending at 20.6 and its neighbour starting there both use 21, with no gap or
// overlap. Returns false when nothing is left after rounding.
bool Painter::Snap(const Transform& t, const CanvasRect& r, PixelRect& out) {
    Vec2 p0 = t.Apply({r.left, r.bottom});
    Vec2 p1 = t.Apply({r.left + r.width, r.bottom + r.height});
    out.flipX = p1.x < p0.x;
    out.flipY = p1.y > p0.y;  // canvas y grows up, pixel rows down
    out.x0 = std::round(std::min(p0.x, p1.x));
    out.x1 = std::round(std::max(p0.x, p1.x));
    out.y0 = std::round(std::min(p0.y, p1.y));
    out.y1 = std::round(std::max(p0.y, p1.y));
    return out.x1 > out.x0 && out.y1 > out.y0;
}

// Here uv is in fractions of the texture, not in pixels. Texture rows run down, so v0 goes with
// the top edge. A negative width or height swaps the corners and mirrors the picture without any
// flip flag.
void Painter::Quad(const Transform& t, const CanvasRect& dst, SDL_Texture* tex, Region uv, SDL_Color c) {
    float l = dst.left, b = dst.bottom, r = dst.left + dst.width, top = dst.bottom + dst.height;
    float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    const Vec2 corners[4] = {{l, top}, {r, top}, {r, b}, {l, b}};
    const SDL_FPoint texCoords[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = t.Apply(corners[i]);
        v[i] = SDL_Vertex{{p.x, p.y}, c, texCoords[i]};
    }
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Triangles take their colour from the vertices alone.
    if (tex) Tint(tex, SDL_Color{255, 255, 255, 255});
    SDL_RenderGeometry(renderer_, tex, v, 4, kIndices, 6);
}

// Returns null before a width is known or when the texture cannot be made; FillPixels then uses an
// ordinary fill.
SDL_Texture* Painter::Strip(SDL_Color c) {
    Uint32 key = Packed(c);
    if (auto it = strips_.find(key); it != strips_.end()) return it->second;
    if (outputWidth_ <= 0) return nullptr;
    if (strips_.size() >= kMaxStrips) {
        for (auto& [k, tex] : strips_) SDL_DestroyTexture(tex);
        strips_.clear();
    }
    // One column more than the output: copies start at the second, off the
    // 16-byte grid, where SDL copies with plain stores. Its aligned copy streams
    // past the cache, and the next drawing reads these pixels right back.
    int w = outputWidth_ + 1;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, kStripRows);
    if (!tex) return nullptr;
    std::vector<Uint32> pixels(static_cast<std::size_t>(w) * kStripRows, key);
    SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4);
    // Opaque pixels replace what is below them, so blending would cost time and change nothing.
    SDL_SetTextureBlendMode(tex, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    strips_[key] = tex;
    return tex;
}

void Painter::FillPixels(const PixelRect& p, SDL_Color c) {
    if (software_) {
        // A copy of rows beats the software renderer's own fills.
        if (SDL_Texture* strip = Strip(c)) {
            // The columns are cut to the output because the strip is no wider than that. Rows are
            // covered in steps of kStripRows: a height of 150 takes copies of 64, 64 and 22 rows.
            int x0 = std::max(0, static_cast<int>(p.x0)), x1 = std::min(outputWidth_, static_cast<int>(p.x1));
            for (int y = static_cast<int>(p.y0); y < static_cast<int>(p.y1) && x1 > x0; y += kStripRows) {
                int rows = std::min(kStripRows, static_cast<int>(p.y1) - y);
                SDL_Rect src{1, 0, x1 - x0, rows}, dst{x0, y, x1 - x0, rows};
                SDL_RenderCopy(renderer_, strip, &src, &dst);
            }
            return;
        }
    }
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_FRect rect{p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0};
    SDL_RenderFillRectF(renderer_, &rect);
}

void Painter::Fill(const Transform& t, const CanvasRect& r, Color color) {
    SDL_Color c = ToSdl(color);
    // Tested after rounding to 8 bits, so an alpha too faint to reach 1 of 255 is skipped as well.
    if (c.a == 0) return;
    if (t.AxisAligned()) {
        PixelRect p;
        if (Snap(t, r, p)) FillPixels(p, c);
        return;
    }
    Quad(t, r, nullptr, {}, c);
}

// The source region is in texture pixels. Quad wants fractions, so the turned case divides by the
// texture's size.
void Painter::Picture(const Transform& t, const CanvasRect& dst, TextureRef tex, Region src, Color color,
                      bool keepEdges) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0 || !tex || tex.width <= 0 || tex.height <= 0) return;
    if (src.width <= 0 || src.height <= 0) return;
    if (!t.AxisAligned()) {
        float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
        return Quad(t, dst, tex.texture, {src.x / w, src.y / h, src.width / w, src.height / h}, c);
    }
    PixelRect p;
    if (!Snap(t, dst, p)) return;
    // At least one texture pixel is taken, as a thin slice could round to a width of 0.
    SDL_Rect s{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
               std::max(1, static_cast<int>(std::lround(src.width))),
               std::max(1, static_cast<int>(std::lround(src.height)))};
    // A pixel of rounding is not worth a blurred, slower, scaled copy.
    if (!keepEdges && std::fabs((p.x1 - p.x0) - s.w) <= 1) p.x1 = p.x0 + s.w;
    // The left and top edges stay and the far ones move: a 101 pixel target for a 100 pixel source
    // becomes 100. With keepEdges set this is skipped, since pieces that share an edge, as in a
    // sliced image, would part or overlap.
    if (!keepEdges && std::fabs((p.y1 - p.y0) - s.h) <= 1) p.y1 = p.y0 + s.h;
    Tint(tex.texture, c);
    SDL_FRect d{p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0};
    if (!p.flipX && !p.flipY) {
        SDL_RenderCopyF(renderer_, tex.texture, &s, &d);
    } else {
        // Snap puts the edges in ascending order, so mirroring survives only in these flags.
        int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, tex.texture, &s, &d, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
}

namespace {
// The colour is stored in full and only the alpha falls off at the corners: an alpha of 200 at
// half coverage becomes 100. That suits SDL's blend mode, which multiplies by alpha itself. The
// caller owns the texture.
SDL_Texture* RoundedTexture(SDL_Renderer* renderer, int w, int h, int r, SDL_Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            SDL_Color px = c;
            px.a = static_cast<Uint8>(std::lround(Coverage(x, y, w, h, r) * c.a));
            row[x] = Packed(px);
        }
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return tex;
}
}  // namespace

// A square whose radius is half its side is a circle, and its quadrants serve as corners. The
// cache keeps ownership, and a later call may empty it, so the result is for drawing at once and
// not for keeping.
TextureRef Painter::Disc(int radius, SDL_Color c) {
    radius = std::clamp(radius, 1, kMaxDisc);
    int size = 2 * radius;
    auto key = std::make_pair(radius, Packed(c));
    if (auto it = discs_.find(key); it != discs_.end()) return {it->second, size, size};
    if (discs_.size() >= kMaxDiscs) {
        for (auto& [k, tex] : discs_) SDL_DestroyTexture(tex);
        discs_.clear();
    }
    SDL_Texture* tex = RoundedTexture(renderer_, size, size, radius, c);
    if (!tex) return {};
    discs_[key] = tex;
    return {tex, size, size};
}

TextureRef Painter::Baked(int w, int h, int r, SDL_Color c) {
    auto key = std::make_tuple(w, h, r, Packed(c));
    if (auto it = baked_.find(key); it != baked_.end()) return {it->second, w, h};
    // The lookup comes first, so shapes already baked are not held back by the frame's limit. An
    // empty result sends RoundedPixels on to corners and bands.
    if (w * h > kMaxBakedArea || bakedThisFrame_ >= kBakedPerFrame) return {};
    if (baked_.size() >= kMaxBaked) {
        for (auto& [k, tex] : baked_) SDL_DestroyTexture(tex);
        baked_.clear();
    }
    ++bakedThisFrame_;
    SDL_Texture* tex = RoundedTexture(renderer_, w, h, r, c);
    if (!tex) return {};
    baked_[key] = tex;
    return {tex, w, h};
}

void Painter::RoundedPixels(const PixelRect& p, float radiusPx, SDL_Color c) {
    float w = p.x1 - p.x0, h = p.y1 - p.y0;
    // Limited to half the shorter side, so corners cannot overlap: a 40 by 20 rectangle with
    // radius 15 gets 10 and becomes a pill.
    int r = static_cast<int>(std::min({std::round(radiusPx), std::floor(w / 2), std::floor(h / 2)}));
    if (r > 0 && w * h <= kMaxBakedArea) {
        if (TextureRef whole = Baked(int(w), int(h), r, c)) {
            SDL_Rect dst{int(p.x0), int(p.y0), int(w), int(h)};
            SDL_RenderCopy(renderer_, whole.texture, nullptr, &dst);
            return;
        }
    }
    TextureRef disc = r > 0 && r <= kMaxDisc ? Disc(r, c) : TextureRef{};
    // Without a disc, because the radius is 0 or too large or the texture failed, the shape is
    // still drawn, with square corners.
    if (!disc) return FillPixels(p, c);
    float rf = static_cast<float>(r);
    const SDL_Rect src[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
    const SDL_FRect dst[4] = {{p.x0, p.y0, rf, rf},
                              {p.x1 - rf, p.y0, rf, rf},
                              {p.x0, p.y1 - rf, rf, rf},
                              {p.x1 - rf, p.y1 - rf, rf, rf}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopyF(renderer_, disc.texture, &src[i], &dst[i]);
    // The bands overlap neither each other nor the corners, or a translucent colour would be
    // blended twice there. For 100 by 50 with radius 10 they are two of 80 by 10 and one of 100 by
    // 30.
    const PixelRect bands[3] = {{p.x0 + rf, p.y0, p.x1 - rf, p.y0 + rf, false, false},
                                {p.x0 + rf, p.y1 - rf, p.x1 - rf, p.y1, false, false},
                                {p.x0, p.y0 + rf, p.x1, p.y1 - rf, false, false}};
    for (auto& band : bands)
        if (band.x1 > band.x0 && band.y1 > band.y0) FillPixels(band, c);
}

void Painter::RoundedRect(const Transform& t, const CanvasRect& rect, float radius, Color color) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    if (radius <= 0) return Fill(t, rect, color);
    if (t.AxisAligned()) {
        PixelRect p;
        if (Snap(t, rect, p)) RoundedPixels(p, radius * std::min(t.ScaleX(), t.ScaleY()), c);
        return;
    }
    // Turned: the same seven pieces, drawn as triangles.
    CanvasRect r = Normalized(rect);
    // Relies on the positive sizes from Normalized; a mirrored rectangle's negative width would
    // make the radius negative.
    float rc = std::min({radius, r.width / 2, r.height / 2});
    int rp = static_cast<int>(std::lround(rc * std::min(t.ScaleX(), t.ScaleY())));
    // The disc is white and takes its colour from Quad's vertices, so turned shapes of different
    // colours share one texture per radius.
    TextureRef disc = rp > 0 ? Disc(rp, SDL_Color{255, 255, 255, 255}) : TextureRef{};
    if (!disc) return Quad(t, r, nullptr, {}, c);
    float l = r.left, b = r.bottom, rt = r.left + r.width, top = r.bottom + r.height;
    // Disc quadrants: top left, top right, bottom left, bottom right.
    Quad(t, {l, top - rc, rc, rc}, disc.texture, {0, 0, 0.5f, 0.5f}, c);
    Quad(t, {rt - rc, top - rc, rc, rc}, disc.texture, {0.5f, 0, 0.5f, 0.5f}, c);
    Quad(t, {l, b, rc, rc}, disc.texture, {0, 0.5f, 0.5f, 0.5f}, c);
    Quad(t, {rt - rc, b, rc, rc}, disc.texture, {0.5f, 0.5f, 0.5f, 0.5f}, c);
    if (r.width > 2 * rc) {
        Quad(t, {l + rc, top - rc, r.width - 2 * rc, rc}, nullptr, {}, c);
        Quad(t, {l + rc, b, r.width - 2 * rc, rc}, nullptr, {}, c);
    }
    // This band spans the full width, corners' columns included, and is left out when the corners
    // already fill the height.
    if (r.height > 2 * rc) Quad(t, {l, b + rc, r.width, r.height - 2 * rc}, nullptr, {}, c);
}

// The first point is the hub, and the rest must follow the outline in order. Five points give the
// triangles 0 1 2, 0 2 3 and 0 3 4. Texture coordinates are fractions matched to points by index.
void Painter::Fan(const Transform& t, const std::vector<Vec2>& points, const std::vector<Vec2>& uv,
                  SDL_Texture* tex, Color color) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0 || points.size() < 3) return;
    if (tex) Tint(tex, SDL_Color{255, 255, 255, 255});
    // The two buffers are members, so their storage is reused from one fan to the next.
    vertices_.clear();
    indices_.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vec2 p = t.Apply(points[i]);
        SDL_FPoint tc = tex && i < uv.size() ? SDL_FPoint{uv[i].x, uv[i].y} : SDL_FPoint{0, 0};
        vertices_.push_back(SDL_Vertex{{p.x, p.y}, c, tc});
    }
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

}  // namespace engine::sdl
