#pragma once

#include <string>

#include "platform/core/Component.h"

namespace crossrace {

// Turns the menu's mode buttons into the mode of the next match.
class ModeSelectionManager : public engine::Component {
public:
    // "classic", "raid", "terminate" or "offline", in any case; other texts
    // change nothing.
    void OnClick_ModeButton(const std::string& selectedGameMode);
};

}  // namespace crossrace
