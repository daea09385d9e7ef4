#include "platform/sdl/DrawList.h"

#include <cstring>

namespace engine::sdl {

namespace {
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
}

void DrawList::Clear() {
    commands_.clear();
    points_.clear();
    uv_.clear();
    digest_ = kOffset;
}

void DrawList::Mix(std::uint64_t value) {
    // A word at a time: the digest is made for every frame drawn.
    digest_ = (digest_ ^ value) * kPrime;
    digest_ ^= digest_ >> 32;
}

void DrawList::MixFloat(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Mix(bits);
}

void DrawList::Add(const Command& c) {
    Mix(static_cast<std::uint64_t>(c.kind));
    for (float v : {c.t.a, c.t.b, c.t.c, c.t.d, c.t.tx, c.t.ty, c.r.left, c.r.bottom, c.r.width, c.r.height, c.src.x,
                    c.src.y, c.src.width, c.src.height, c.c.r, c.c.g, c.c.b, c.c.a, c.radius})
        MixFloat(v);
    Mix(reinterpret_cast<std::uintptr_t>(c.tex.texture));
    Mix(static_cast<std::uint64_t>(c.tex.width) << 32 | static_cast<std::uint32_t>(c.tex.height));
    Mix(c.keepEdges);
    Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.clip.x)) << 32 | static_cast<std::uint32_t>(c.clip.y));
    Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.clip.w)) << 32 | static_cast<std::uint32_t>(c.clip.h));
    for (std::size_t i = c.fan; i < c.fan + c.count; ++i) {
        MixFloat(points_[i].x);
        MixFloat(points_[i].y);
        MixFloat(uv_[i].x);
        MixFloat(uv_[i].y);
    }
    commands_.push_back(c);
}

void DrawList::ClearOutput(Color c) {
    Add({Kind::ClearOutput, {}, {}, {}, {}, c});
}

void DrawList::ClipTo(const SDL_Rect* rect) {
    Command c{rect ? Kind::Clip : Kind::NoClip, {}, {}, {}, {}, {}};
    if (rect) c.clip = *rect;
    Add(c);
}

void DrawList::Fill(const Transform& t, const CanvasRect& r, Color c) {
    Add({Kind::Fill, t, r, {}, {}, c});
}

void DrawList::Picture(const Transform& t, const CanvasRect& dst, TextureRef tex, Region src, Color c, bool keepEdges) {
    Command command{Kind::Picture, t, dst, tex, src, c};
    command.keepEdges = keepEdges;
    Add(command);
}

void DrawList::RoundedRect(const Transform& t, const CanvasRect& r, float radius, Color c) {
    Command command{Kind::Rounded, t, r, {}, {}, c};
    command.radius = radius;
    Add(command);
}

void DrawList::Fan(const Transform& t, const std::vector<Vec2>& points, const std::vector<Vec2>& uv, SDL_Texture* tex,
                   Color c) {
    Command command{Kind::Fan, t, {}, {tex, 0, 0}, {}, c};
    command.fan = points_.size();
    command.count = points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        points_.push_back(points[i]);
        uv_.push_back(i < uv.size() ? uv[i] : Vec2{0, 0});
    }
    Add(command);
}

void DrawList::Replay(Painter& painter) const {
    SDL_Renderer* r = painter.renderer();
    std::vector<Vec2> points, uv;
    for (const Command& c : commands_) {
        switch (c.kind) {
            case Kind::ClearOutput: {
                SDL_Color bg = ToSdl(c.c);
                SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
                SDL_RenderClear(r);
                break;
            }
            case Kind::Clip:
                SDL_RenderSetClipRect(r, &c.clip);
                break;
            case Kind::NoClip:
                SDL_RenderSetClipRect(r, nullptr);
                break;
            case Kind::Fill:
                painter.Fill(c.t, c.r, c.c);
                break;
            case Kind::Picture:
                painter.Picture(c.t, c.r, c.tex, c.src, c.c, c.keepEdges);
                break;
            case Kind::Rounded:
                painter.RoundedRect(c.t, c.r, c.radius, c.c);
                break;
            case Kind::Fan:
                points.assign(points_.begin() + c.fan, points_.begin() + c.fan + c.count);
                uv.assign(uv_.begin() + c.fan, uv_.begin() + c.fan + c.count);
                painter.Fan(c.t, points, uv, c.tex.texture, c.c);
                break;
        }
    }
}

}  // namespace engine::sdl
