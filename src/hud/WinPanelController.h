#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// A simple winner banner, available to the scene.
class WinPanelController : public engine::Component {
public:
    engine::Text* playerWonText = nullptr;

    void SetPlayerWon(const std::string& playerIndex);
};

}  // namespace crossrace
