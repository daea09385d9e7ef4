#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::text {

constexpr char32_t kReplacement = 0xFFFD;

// One character read from UTF-8 text.
struct CodePoint {
    char32_t value;
    std::size_t bytes;  // where the next character starts, from this one
    bool valid;         // false: a byte that starts no valid sequence (value U+FFFD, bytes 1)
};

// The character at s[i] (i < s.size()). Cut-short and overlong sequences,
// surrogates and values past U+10FFFF are not valid.
CodePoint DecodeAt(std::string_view s, std::size_t i);

// Whether the whole text is valid UTF-8.
bool IsUtf8(std::string_view s);

// Characters (code points) of the text; each byte of a broken sequence counts as one.
std::size_t Length(std::string_view s);

// The bytes of the first `characters` characters.
std::size_t PrefixBytes(std::string_view s, std::size_t characters);

// Code points of the text, U+FFFD for each byte of a broken sequence.
std::u32string Decode(std::string_view s);

void Append(std::string& out, char32_t cp);
std::string Encode(std::u32string_view cps);

}  // namespace engine::text
