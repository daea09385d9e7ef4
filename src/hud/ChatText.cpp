#include "hud/ChatText.h"

#include <algorithm>
#include <string_view>

#include "platform/text/Utf8.h"

namespace crossrace::chat {

namespace {

constexpr char32_t kEllipsis = 0x2026;

using engine::text::Decode;
using engine::text::Encode;

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

// Widths of the game's sans-serif font, rounded up.
float Em(char32_t cp) {
    if (cp == ' ') return 0.35f;
    if (cp >= 0x2E80) return 1.1f;  // wide scripts, symbols and emoji
    if (cp >= 0x80) return 0.85f;
    if (cp == 'M' || cp == 'W' || cp == 'm' || cp == '@') return 1.05f;
    // The narrow letters must be tested before the general a-z and A-Z ranges, which contain them
    // too.
    if (std::u32string_view(U"il.,:;'|!`").find(cp) != std::u32string_view::npos) return 0.35f;
    if (std::u32string_view(U"fjrtI()[]{}").find(cp) != std::u32string_view::npos) return 0.5f;
    if (cp >= 'A' && cp <= 'Z') return 0.85f;
    if (cp == 'w') return 0.85f;
    if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) return 0.65f;
    return 0.85f;
}

// Adds up single characters without kerning: "Hi!" is 0.85 + 0.35 + 0.35 = 1.55 ems.
float Width(std::u32string_view cps) {
    float w = 0;
    for (char32_t cp : cps) w += Em(cp);
    return w;
}

}  // namespace

std::string Clean(const std::string& text) {
    std::u32string cps = Decode(text);
    // Done on code points because the bytes 0x80 to 0x9F also occur inside ordinary characters:
    // U+00C0 is C3 80.
    for (char32_t& cp : cps)
        if (IsControl(cp)) cp = ' ';
    std::size_t first = cps.find_first_not_of(U' ');
    if (first == std::u32string::npos) return {};
    std::size_t last = cps.find_last_not_of(U' ');
    return Encode(std::u32string_view(cps).substr(first, last - first + 1));
}

std::string FirstCharacters(const std::string& utf8, std::size_t characters) {
    std::u32string cps = Decode(utf8);
    // Text that is short enough comes back byte for byte, broken sequences included; only a cut
    // text is encoded anew.
    if (cps.size() <= characters) return utf8;
    return Encode(std::u32string_view(cps).substr(0, characters));
}

float Width(const std::string& utf8) {
    return Width(Decode(utf8));
}

std::vector<std::string> Lines(const std::string& text, float lineWidth, int maxLines) {
    std::u32string cps = Decode(text);
    std::vector<std::u32string> lines;
    std::u32string line;
    auto fits = [&](std::u32string_view more) { return Width(line) + Width(more) <= lineWidth; };
    auto next = [&] {
        lines.push_back(line);
        line.clear();
    };
    // One line more than shown tells that the text is cut; the rest of a
    // long text is never laid out.
    auto enough = [&] { return lines.size() > static_cast<std::size_t>(std::max(maxLines, 0)); };
    // Fills lines greedily, word by word. Runs of spaces count as one, and npos, being larger than
    // any size, ends the loop when no word is left.
    for (std::size_t i = cps.find_first_not_of(U' '); i < cps.size() && !enough();) {
        std::size_t end = std::min(cps.find(U' ', i), cps.size());
        std::u32string_view word = std::u32string_view(cps).substr(i, end - i);
        std::u32string spaced = line.empty() ? std::u32string(word) : U" " + std::u32string(word);
        if (fits(spaced)) {
            line += spaced;
        } else if (Width(word) <= lineWidth) {
            // The line cannot be empty here: on an empty line a word this narrow would have passed
            // the test above.
            next();
            line = word;
        } else {
            // A word longer than a line is broken where the line is full.
            if (!line.empty()) next();
            for (char32_t cp : word) {
                if (enough()) break;
                // An empty line takes its character even when that alone is too wide, so every
                // line makes progress. The word's tail stays in the line and the next word may
                // follow it.
                if (!line.empty() && !fits(std::u32string_view(&cp, 1))) next();
                line += cp;
            }
        }
        i = cps.find_first_not_of(U' ', end);
    }
    if (!line.empty()) next();

    std::vector<std::string> out;
    // Also guarantees that a cut below leaves at least one line for back() to return.
    if (maxLines < 1) return out;
    bool cut = lines.size() > static_cast<std::size_t>(maxLines);
    if (cut) lines.resize(static_cast<std::size_t>(maxLines));
    if (cut) {
        std::u32string& last = lines.back();
        // Kept to see which character was dropped first: a space there means the cut fell between
        // words.
        const std::u32string whole = last;
        while (!last.empty() && Width(last) + Em(kEllipsis) > lineWidth) last.pop_back();
        // A cut inside a word goes back to the word's start, unless that
        // would leave little of the line.
        if (last.size() < whole.size() && whole[last.size()] != ' ') {
            // In "hello wo" the space at 5 is past half of 8, so the line goes back to "hello"; in
            // "hi hel" the space at 2 is before half of 6, so the broken word stays.
            std::size_t space = last.rfind(U' ');
            if (space != std::u32string::npos && space >= last.size() / 2) last.resize(space);
        }
        while (!last.empty() && last.back() == ' ') last.pop_back();
        // Added even when the line lost nothing itself, since later lines were dropped. It stands
        // alone when the width leaves no room for a character beside it.
        last += kEllipsis;
    }
    for (auto& l : lines) out.push_back(Encode(l));
    return out;
}

}  // namespace crossrace::chat
