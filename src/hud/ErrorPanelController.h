#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// The pop-up that tells why a match ended for this player.
class ErrorPanelController : public engine::Component {
public:
    engine::Text* reasonText = nullptr;

    void ShowErrorPanel(const std::string& reason);
    void OnClick_Close();
};

}  // namespace crossrace
