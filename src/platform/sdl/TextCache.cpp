#include "platform/sdl/TextCache.h"

#include <algorithm>
#include <filesystem>

#include "platform/log/Log.h"

namespace engine::sdl {

namespace {
constexpr std::size_t kMaxFonts = 24;
constexpr std::size_t kMaxTexts = 4000;
constexpr std::uint64_t kSweepEvery = 60;
// Checked only on sweeps: a text last used in frame 1 is 119 frames old at 120 and stays, then
// goes at 180.
constexpr std::uint64_t kIdleFrames = 120;
}  // namespace

std::string TextCache::FontPath(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    // Where Debian, Arch, Fedora and hand installs put it.
    for (const char* dir :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu",
          "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts"}) {
        std::filesystem::path p = std::filesystem::path(dir) / file;
        // With an error code, an unreadable directory counts as a miss instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    ttf_ = TTF_Init() == 0;
    if (!ttf_) Log::Error(std::string("Fonts couldn't be set up: ") + TTF_GetError());
}

TextCache::~TextCache() {
    for (auto& [key, r] : texts_) SDL_DestroyTexture(r.texture);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    emoji_.reset();
    if (ttf_) TTF_Quit();
}

// The pointer is for immediate use, since a later call may close every font. A failed open is not
// remembered, so it is tried again on each call but logged only once.
TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    if (!ttf_) return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    std::string path = FontPath(bold);
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        if (!warned_)
            Log::Error(path.empty()
                           ? std::string("The DejaVu Sans font is not installed (fonts-dejavu-core); texts "
                                         "are not drawn")
                           : "Font '" + path + "' couldn't be opened: " + TTF_GetError());
        warned_ = true;
        return nullptr;
    }
    // The new font is not in the map yet and so survives the clearing.
    if (fonts_.size() >= kMaxFonts) {
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    fonts_[key] = font;
    return font;
}

TextureRef TextCache::Get(const std::string& text, int pixelSize, bool bold, SDL_Color color, int wrapWidth,
                          LineAlign align) {
    if (text.empty()) return {};
    pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
    wrapWidth = std::max(0, wrapWidth);
    if (color.a == 0) return {};
    Uint32 rgba = (Uint32(color.r) << 24) | (Uint32(color.g) << 16) | (Uint32(color.b) << 8) | color.a;
    Key key{text, pixelSize, bold, rgba, wrapWidth, static_cast<int>(align)};
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return {it->second.texture, it->second.width, it->second.height};
    }
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return {};
    TTF_SetFontWrappedAlign(font, align == LineAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == LineAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                               : TTF_WRAPPED_ALIGN_RIGHT);
    SDL_Surface* s = EmojiText::HasEmoji(text) && emoji_->Available()
                         ? emoji_->Render(font, text, color, wrapWidth, static_cast<int>(align))
                         : TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color, static_cast<Uint32>(wrapWidth));
    if (!s) return {};  // nothing visible (only spaces or line breaks)
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    ++changes_;
    Rendered r{tex, s->w, s->h, frame_};
    SDL_FreeSurface(s);
    if (!tex) return {};
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (texts_.size() >= kMaxTexts) {
        for (auto& [k, old] : texts_) SDL_DestroyTexture(old.texture);
        texts_.clear();
    }
    texts_.emplace(std::move(key), r);
    return {tex, r.width, r.height};
}

int TextCache::Width(const std::string& line, int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    int w = 0;
    if (font && !line.empty() && EmojiText::HasEmoji(line) && emoji_->Available()) return emoji_->Width(font, line);
    if (font && !line.empty()) TTF_SizeUTF8(font, line.c_str(), &w, nullptr);
    return w;
}

int TextCache::LineHeight(int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    // Without a font the asked size stands in, so lines still have a height.
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

void TextCache::EndFrame() {
    ++frame_;
    if (frame_ % kSweepEvery != 0) return;
    std::erase_if(texts_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed < kIdleFrames) return false;
        SDL_DestroyTexture(kv.second.texture);
        return true;
    });
}

}  // namespace engine::sdl
