#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/Painter.h"

namespace engine::sdl {

// A frame's drawing as a list of the painter's primitives, kept with a digest
// of everything they would draw, so that a frame that would look like the one
// on screen need not be drawn at all. Replay draws the list.
class DrawList {
  public:
    void Clear();
    std::uint64_t digest() const { return digest_; }
    // Mixes in a value the pictures depend on besides the primitives.
    void Mix(std::uint64_t value);

    // The whole output in one colour.
    void ClearOutput(Color c);
    // Draws after it stay inside the rectangle (output pixels); null: anywhere.
    void ClipTo(const SDL_Rect* rect);
    void Fill(const Transform& t, const CanvasRect& r, Color c);
    void Picture(const Transform& t, const CanvasRect& dst, TextureRef tex, Region src, Color c,
                 bool keepEdges = false);
    void RoundedRect(const Transform& t, const CanvasRect& r, float radius, Color c);
    void Fan(const Transform& t, const std::vector<Vec2>& points, const std::vector<Vec2>& uv, SDL_Texture* tex,
             Color c);

    void Replay(Painter& painter) const;

  private:
    enum class Kind : std::uint8_t { ClearOutput, Clip, NoClip, Fill, Picture, Rounded, Fan };
    struct Command {
        Kind kind;
        Transform t;
        CanvasRect r;
        TextureRef tex;
        Region src;
        Color c;
        float radius = 0;
        bool keepEdges = false;
        SDL_Rect clip{};
        std::size_t fan = 0;  // first of its points in points_
        std::size_t count = 0;
    };
    void Add(const Command& command);
    void MixFloat(float v);

    std::vector<Command> commands_;
    std::vector<Vec2> points_, uv_;
    std::uint64_t digest_ = 0;
};

}  // namespace engine::sdl
