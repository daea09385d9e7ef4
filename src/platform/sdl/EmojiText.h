#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

namespace engine::sdl {

// Lines with emoji in them (code points from U+1F000 on), which the text font
// has no glyphs for: the emoji come from the system's colour emoji font
// (fonts-noto-color-emoji), scaled to the text's height, the rest from the
// text font. Without the emoji font the text font draws them as it can.
class EmojiText {
  public:
    EmojiText() = default;
    ~EmojiText();
    EmojiText(const EmojiText&) = delete;
    EmojiText& operator=(const EmojiText&) = delete;

    static bool HasEmoji(const std::string& text);
    // The font file, found on the system; empty when there is none.
    static std::string FontPath();
    bool Available();

    // Width in pixels of a single line set in `font`.
    int Width(TTF_Font* font, const std::string& line);
    // The text as a surface (the caller frees it); lines break at "\n" and,
    // with a wrap width, between words. align: 0 left, 1 centre, 2 right.
    SDL_Surface* Render(TTF_Font* font, const std::string& text, SDL_Color color, int wrapWidth, int align);

  private:
    // A line in pieces: text for the text font, or one emoji with what joins it.
    struct Piece {
        std::string text;
        bool emoji;
    };
    static std::vector<Piece> Split(const std::string& line);
    int EmojiWidth(TTF_Font* font) const;
    SDL_Surface* Glyph(const std::string& emoji);
    SDL_Surface* Line(TTF_Font* font, const std::string& line, SDL_Color color);
    std::vector<std::string> Wrap(TTF_Font* font, const std::string& text, int wrapWidth);

    TTF_Font* emojiFont_ = nullptr;
    bool tried_ = false;
    std::map<std::string, SDL_Surface*> glyphs_;
};

}  // namespace engine::sdl
