#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/sdl/EmojiText.h"
#include "platform/sdl/Painter.h"

namespace engine::sdl {

// Lines of text rendered with the system's DejaVu Sans (regular and bold).
// Rendered texts are kept by text, pixel size, weight, colour, wrap width and
// line alignment while they are drawn. The colour is part of the texture:
// tinting a white one is far slower on the software renderer.
class TextCache {
public:
    enum class LineAlign { Left, Center, Right };

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The font files, found on the system; empty when there is none.
    static std::string FontPath(bool bold);

    // The text as a texture; empty for an empty text or when there is no font.
    // wrapWidth 0: lines break only at "\n".
    TextureRef Get(const std::string& text, int pixelSize, bool bold, SDL_Color color, int wrapWidth,
                   LineAlign align);
    // Width in pixels of a single line, and the height of a line.
    int Width(const std::string& line, int pixelSize, bool bold);
    int LineHeight(int pixelSize, bool bold);

    void EndFrame();
    // Counts the textures made: a handle drawn before may now be another text's.
    std::uint64_t Changes() const { return changes_; }

    static constexpr int kMinPixels = 1;
    static constexpr int kMaxPixels = 400;

private:
    TTF_Font* Font(int pixelSize, bool bold);

    struct Rendered {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, bool, Uint32, int, int>;

    SDL_Renderer* renderer_;
    bool ttf_ = false;
    bool warned_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<Key, Rendered> texts_;
    std::uint64_t frame_ = 0;
    std::uint64_t changes_ = 0;
    std::unique_ptr<EmojiText> emoji_ = std::make_unique<EmojiText>();  // its font closes before TTF_Quit
};

}  // namespace engine::sdl
