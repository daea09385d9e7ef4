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
// The sprite of an asset path; when the file is missing, a blank sprite of
// that name (it still tells pictures apart, and draws as its colour).
engine::SpriteRef SpriteOrBlank(const std::string& path);
// Display names for computer players.
const std::vector<std::string>& BotNames();

}  // namespace crossrace::scenes
