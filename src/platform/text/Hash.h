#pragma once

#include <cstdint>
#include <string_view>

namespace engine::text {

// FNV-1a: the same number for the same text on every run and machine.
constexpr std::uint32_t Fnv1a32(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

constexpr std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace engine::text
