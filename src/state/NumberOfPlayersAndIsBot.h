#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/ui/Sprite.h"

namespace crossrace {

// One seat of the next match, as the set-up screens hand it to the board.
struct NumberOfPlayersAndIsBot {
    std::int32_t playerIndex = 0;
    bool isBot = false;
    std::string playerName;
    engine::SpriteRef playerImage;
    std::string userId;
    std::int32_t profilePicIndex = 0;

    NumberOfPlayersAndIsBot() = default;
    NumberOfPlayersAndIsBot(std::int32_t index, bool bot, std::string player, std::string id)
        : playerIndex(index), isBot(bot), playerName(std::move(player)), userId(std::move(id)) {}
};

}  // namespace crossrace
