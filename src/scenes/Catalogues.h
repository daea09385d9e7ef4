#pragma once

#include <string>
#include <vector>

#include "platform/ui/Sprite.h"

namespace crossrace::scenes {

// The built-in avatar pictures, in a fixed order (a seat's profilePicIndex
// indexes it).
const std::vector<engine::SpriteRef>& AvatarPictures();
// The picture of a player who has none.
engine::SpriteRef DefaultAvatar();
// Display names for computer players.
const std::vector<std::string>& BotNames();

}  // namespace crossrace::scenes
