#pragma once

#include <SDL.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/RectTransform.h"
#include "platform/sdl/Canvas.h"
#include "platform/sdl/DrawList.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/TextureCache.h"

namespace engine {
class Engine;
class Object;
class Image;
class Text;
class InputField;
}  // namespace engine

namespace engine::sdl {

// Draws the engine's objects onto an SDL renderer, over the renderer's whole
// output: the canvas letterboxed into it at the output's pixel size. Objects
// draw in the order of the tree (parents before children, the last child on
// top); inactive and destroyed objects and their children draw nothing.
class TreeRenderer {
public:
    explicit TreeRenderer(SDL_Renderer* renderer);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Clears the output and draws one frame. Does not present it.
    void Draw(Engine& engine);
    // The two halves of Draw: lays the frame out and lists its drawing, and
    // answers a digest of what it would show (equal digests, equal pictures);
    // then draws the list.
    std::uint64_t Prepare(Engine& engine);
    void Render();

    const Letterbox& letterbox() const { return box_; }
    // The colour of the bars and of the canvas where nothing is drawn.
    Color background = Color(0, 0, 0, 1);

    SDL_Renderer* renderer() const { return painter_.renderer(); }

private:
    // One object to draw, laid out for this frame.
    struct Node {
        Object* object;
        CanvasRect rect;  // on the canvas, before rotation
        Vec2 scale;       // of the object and its parents
        Transform t;      // canvas to output pixels, with the rotations on the way
    };
    // What a child's layout needs of its parent.
    struct Frame {
        Vec2 size;
        Vec2 pivot;
        Vec2 pivotPos;
        Vec2 scale;
        Transform t;
    };

    void Layout(Object& o, const Frame& parent);
    void NoteWidgets(Object& o);
    std::size_t FirstVisible() const;
    void DrawImage(const Node& n, const Image& image);
    void DrawSliced(const Node& n, const CanvasRect& r, TextureRef tex, Region src, float unitsPerPixel,
                    const float border[4], float k, Color c);
    void DrawFilled(const Node& n, const Image& image, const CanvasRect& r, TextureRef tex, Region src,
                    Color c);
    void DrawText(const Node& n, const Text& label, const InputField* field, double now);
    void FitField(std::string& text, std::size_t& caret, float room, int px, bool bold);

    Painter painter_;
    DrawList list_;
    TextureCache textures_;
    TextCache texts_;
    Letterbox box_;
    std::vector<Node> nodes_;
    std::unordered_map<const Image*, Color> tints_;
    std::unordered_set<const Image*> hidden_;
    std::unordered_map<const Text*, const InputField*> fields_;
    std::vector<Vec2> points_, uv_;
};

}  // namespace engine::sdl
