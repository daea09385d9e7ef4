#pragma once

#include <SDL.h>

#include <map>
#include <tuple>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/RectTransform.h"
#include "platform/sdl/Canvas.h"

namespace engine::sdl {

// A part of a texture, in texture pixels, rows counted from the top.
struct Region {
    float x = 0, y = 0, width = 0, height = 0;
};

// A texture and its pixel size.
struct TextureRef {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    explicit operator bool() const { return texture != nullptr; }
};

SDL_Color ToSdl(Color c);

// The drawing primitives, on canvas rectangles mapped through a transform.
// Unrotated shapes are snapped to whole output pixels, so that neighbouring
// pieces (slices, rounded corners) meet without seams or overlaps.
//
// SDL's software renderer is slowest where tinting or blending is not needed:
// its tinted copies take a generic per-pixel path and its opaque fills use
// streaming stores that crawl on small rectangles. So colours are baked into
// the textures that carry them (rounded rectangles; texts, see TextCache) and,
// on the software renderer, fills are copies from a strip of their colour.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    // Before a frame: the output's width, for the solid strips.
    void BeginFrame(int outputWidth);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }

    void Fill(const Transform& t, const CanvasRect& r, Color c);
    // A region of a texture stretched over the rectangle.
    // keepEdges: the pixel edges stay where the rectangle snaps, for pieces that
    // must meet their neighbours (a sliced image's).
    void Picture(const Transform& t, const CanvasRect& dst, TextureRef tex, Region src, Color c,
                 bool keepEdges = false);
    // A filled rectangle with round, anti-aliased corners (radius in canvas units).
    void RoundedRect(const Transform& t, const CanvasRect& r, float radius, Color c);
    // Triangles fanned around points[0]; uv are texture coordinates (0..1),
    // ignored without a texture.
    void Fan(const Transform& t, const std::vector<Vec2>& points, const std::vector<Vec2>& uv,
             SDL_Texture* tex, Color c);

private:
    struct PixelRect {
        float x0, y0, x1, y1;
        bool flipX, flipY;
    };
    // The output pixels of an unrotated rectangle; false when none.
    static bool Snap(const Transform& t, const CanvasRect& r, PixelRect& out);
    void Quad(const Transform& t, const CanvasRect& dst, SDL_Texture* tex, Region uv, SDL_Color c);
    void RoundedPixels(const PixelRect& p, float radiusPx, SDL_Color c);
    void FillPixels(const PixelRect& p, SDL_Color c);
    // A disc of the colour with soft edges, radius r pixels, in a 2r x 2r texture.
    TextureRef Disc(int radius, SDL_Color c);
    // A small rounded rectangle of the colour, whole: one copy instead of seven.
    TextureRef Baked(int width, int height, int radius, SDL_Color c);
    // Rows of one opaque colour across the output.
    SDL_Texture* Strip(SDL_Color c);

    SDL_Renderer* renderer_;
    bool software_ = false;
    int outputWidth_ = 0;
    std::map<std::pair<int, Uint32>, SDL_Texture*> discs_;
    std::map<Uint32, SDL_Texture*> strips_;
    std::map<std::tuple<int, int, int, Uint32>, SDL_Texture*> baked_;
    int bakedThisFrame_ = 0;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine::sdl
