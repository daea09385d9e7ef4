#include "platform/sdl/EmojiText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/log/Log.h"
#include "platform/text/Utf8.h"

namespace engine::sdl {

namespace {
// The emoji font has one size of bitmaps.
constexpr int kEmojiStrike = 109;

// The code point at i, and where the next one starts.
char32_t Decode(const std::string& s, std::size_t i, std::size_t& next) {
    const text::CodePoint c = text::DecodeAt(s, i);
    next = i + c.bytes;
    return c.value;
}

bool IsEmoji(char32_t cp) {
    return cp >= 0x1F000 && cp <= 0x1FAFF;
}
// What belongs to the emoji before it: a variation selector, a skin tone, a
// joiner and the emoji it joins.
bool Joins(char32_t cp) {
    return cp == 0xFE0F || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}
}  // namespace

EmojiText::~EmojiText() {
    for (auto& [k, s] : glyphs_) SDL_FreeSurface(s);
    if (emojiFont_) TTF_CloseFont(emojiFont_);
}

bool EmojiText::HasEmoji(const std::string& text) {
    for (std::size_t i = 0, next = 0; i < text.size(); i = next)
        if (IsEmoji(Decode(text, i, next))) return true;
    return false;
}

std::string EmojiText::FontPath() {
    for (const char* p :
         {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "/usr/share/fonts/noto/NotoColorEmoji.ttf",
          "/usr/share/fonts/google-noto-emoji/NotoColorEmoji.ttf"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

bool EmojiText::Available() {
    if (!tried_) {
        tried_ = true;
        std::string path = FontPath();
        emojiFont_ = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), kEmojiStrike);
        if (!emojiFont_)
            Log::Info("No colour emoji font (fonts-noto-color-emoji); emoji are drawn as the text font can");
    }
    return emojiFont_ != nullptr;
}

std::vector<EmojiText::Piece> EmojiText::Split(const std::string& line) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0, next = 0; i < line.size(); i = next) {
        char32_t cp = Decode(line, i, next);
        bool emoji = IsEmoji(cp);
        if (!emoji && !pieces.empty() && pieces.back().emoji && Joins(cp)) {
            pieces.back().text.append(line, i, next - i);
            // A joiner takes the emoji after it too.
            if (cp == 0x200D && next < line.size()) {
                std::size_t after = next;
                if (IsEmoji(Decode(line, next, after))) {
                    pieces.back().text.append(line, next, after - next);
                    next = after;
                }
            }
            continue;
        }
        if (emoji || pieces.empty() || pieces.back().emoji) pieces.push_back({"", emoji});
        pieces.back().text.append(line, i, next - i);
    }
    return pieces;
}

int EmojiText::EmojiWidth(TTF_Font* font) const {
    // As tall as the text's capitals and descenders, as wide as the strike is for its height.
    return static_cast<int>(std::lround(TTF_FontHeight(font) * 0.9 * 136.0 / 128.0));
}

int EmojiText::Width(TTF_Font* font, const std::string& line) {
    int w = 0;
    for (const Piece& p : Split(line)) {
        if (p.emoji) {
            w += EmojiWidth(font);
        } else {
            int pw = 0;
            TTF_SizeUTF8(font, p.text.c_str(), &pw, nullptr);
            w += pw;
        }
    }
    return w;
}

SDL_Surface* EmojiText::Glyph(const std::string& emoji) {
    if (auto it = glyphs_.find(emoji); it != glyphs_.end()) return it->second;
    SDL_Surface* s = TTF_RenderUTF8_Blended(emojiFont_, emoji.c_str(), SDL_Color{255, 255, 255, 255});
    if (glyphs_.size() > 256) {
        for (auto& [k, old] : glyphs_) SDL_FreeSurface(old);
        glyphs_.clear();
    }
    glyphs_[emoji] = s;
    return s;
}

SDL_Surface* EmojiText::Line(TTF_Font* font, const std::string& line, SDL_Color color) {
    int h = TTF_FontLineSkip(font);
    int w = std::max(1, Width(font, line));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0, 0, 0, 0));
    int x = 0;
    int ew = EmojiWidth(font), eh = static_cast<int>(std::lround(TTF_FontHeight(font) * 0.9));
    for (const Piece& p : Split(line)) {
        if (p.emoji) {
            if (SDL_Surface* g = Glyph(p.text)) {
                SDL_Rect dst{x, (TTF_FontHeight(font) - eh) / 2, ew, eh};
                SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
                SDL_BlitScaled(g, nullptr, out, &dst);
            }
            x += ew;
            continue;
        }
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, p.text.c_str(), color);
        if (!s) continue;  // only spaces
        SDL_Rect dst{x, 0, s->w, s->h};
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(s, nullptr, out, &dst);
        x += s->w;
        SDL_FreeSurface(s);
    }
    return out;
}

std::vector<std::string> EmojiText::Wrap(TTF_Font* font, const std::string& text, int wrapWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (wrapWidth <= 0) {
            lines.push_back(para);
        } else {
            // Greedy, between words; a word wider than the line stands alone.
            std::string current;
            std::size_t i = 0;
            while (i <= para.size()) {
                std::size_t space = para.find(' ', i);
                std::string word = para.substr(i, space == std::string::npos ? std::string::npos : space - i);
                std::string tried = current.empty() ? word : current + " " + word;
                if (!current.empty() && Width(font, tried) > wrapWidth) {
                    lines.push_back(current);
                    current = word;
                } else {
                    current = tried;
                }
                if (space == std::string::npos) break;
                i = space + 1;
            }
            lines.push_back(current);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

SDL_Surface* EmojiText::Render(TTF_Font* font, const std::string& text, SDL_Color color, int wrapWidth, int align) {
    std::vector<SDL_Surface*> lines;
    int w = 0;
    for (const std::string& line : Wrap(font, text, wrapWidth)) {
        SDL_Surface* s = Line(font, line, color);
        if (!s) continue;
        w = std::max(w, line.empty() ? 0 : s->w);
        lines.push_back(s);
    }
    int skip = TTF_FontLineSkip(font);
    SDL_Surface* out =
        lines.empty() || w <= 0
            ? nullptr
            : SDL_CreateRGBSurfaceWithFormat(0, w, skip * static_cast<int>(lines.size()), 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0, 0, 0, 0));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SDL_Surface* s = lines[k];
        if (out) {
            int x = align == 0 ? 0 : align == 1 ? (w - s->w) / 2 : w - s->w;
            SDL_Rect dst{x, skip * static_cast<int>(k), s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, nullptr, out, &dst);
        }
        SDL_FreeSurface(s);
    }
    return out;
}

}  // namespace engine::sdl
