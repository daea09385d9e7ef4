#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The pop-up that tells why a match ended for this player.
class ErrorPanelController : public engine::Component {
public:
    static constexpr const char* QuitReason = "You Quit the Match";
    // Seconds the quit notice shows before the match goes to the menu by itself.
    static constexpr float QuitNoticeSeconds = 1.5f;

    engine::Text* reasonText = nullptr;
    engine::Object* closeButton = nullptr;

    // The player who quit has said so once already: that notice needs no OK.
    void ShowErrorPanel(const std::string& reason);
    void OnClick_Close();
};

}  // namespace crossrace
