#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Sprite.h"

namespace crossrace {

// Display names and pictures for computer players; filled by the board
// scene's set-up.
class botdetails : public engine::Component {
public:
    std::vector<std::string> name;
    std::vector<engine::SpriteRef> profilepic;
};

}  // namespace crossrace
