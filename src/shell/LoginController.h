#pragma once

#include <cstddef>
#include <string>

#include "platform/core/Component.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace crossrace {

// The login scene: the player types a display name and presses Play. The
// name is kept under "PlayerName", a local player id is made once and kept
// under "localplayerid", and "login" = "yes" sends later start-ups straight
// to the menu.
class LoginController : public engine::Component {
public:
    static constexpr std::size_t MaxNameLength = 16;  // characters, not bytes
    static constexpr const char* EmptyNameMessage = "Please type your name.";
    static constexpr const char* LongNameMessage = "Your name can have at most 16 characters.";

    engine::InputField* nameField = nullptr;
    engine::Text* messageText = nullptr;

    void OnClick_Play();

    // The name without the spaces around it.
    static std::string TrimName(const std::string& typed);
    // Why a trimmed name cannot be used; empty when it can.
    static std::string NameProblem(const std::string& name);

protected:
    void Awake() override;
};

}  // namespace crossrace
