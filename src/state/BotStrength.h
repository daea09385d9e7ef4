#pragma once

#include <optional>
#include <string_view>

namespace crossrace {

// How well the computer players of a match on this device play. Normal is the
// computer player as it always was; none of them ever reads what others cannot.
enum class BotStrength { Easy, Normal, Hard };

constexpr std::string_view ToString(BotStrength value) {
    switch (value) {
        case BotStrength::Easy: return "easy";
        case BotStrength::Hard: return "hard";
        case BotStrength::Normal: break;
    }
    return "normal";
}

constexpr std::optional<BotStrength> BotStrengthFromString(std::string_view name) {
    for (BotStrength s : {BotStrength::Easy, BotStrength::Normal, BotStrength::Hard})
        if (ToString(s) == name) return s;
    return std::nullopt;
}

}  // namespace crossrace
