#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/Math.h"
#include "platform/http/HttpRequest.h"

namespace engine {
class Button;
class InputField;
class Text;
}  // namespace engine

namespace crossrace {

// The login's online half: a guest account, or a named account signed in to
// or created, on the web service. On success the account is kept (WebAccount)
// and the menu loads; on failure the message line says why in one line, and
// the offline Play stays at hand.
class AccountLoginController : public engine::Component {
public:
    static constexpr const char* ConnectingMessage = "Connecting to the server...";
    static constexpr const char* UnreachableMessage = "Cannot reach the server. You can still play offline.";
    static constexpr const char* BadReplyMessage = "The server sent a reply the game cannot read.";
    static constexpr const char* NeedPasswordMessage = "Type your name and a password.";

    engine::InputField* nameField = nullptr;
    engine::InputField* passwordField = nullptr;
    engine::Text* messageText = nullptr;
    // Held while a request is on its way, so that it is sent once.
    std::vector<engine::Button*> buttons;
    engine::Color messageColor;   // errors
    engine::Color progressColor;  // "Connecting..."

    void OnClick_Guest();
    void OnClick_SignIn();
    void OnClick_CreateAccount();
    // The signed-in guest keeps its account (id and coins) under a name and password.
    void OnClick_Upgrade();

    // What the player reads for a failed reply: the service's own reason
    // when it gives one, else that it cannot be reached.
    static std::string FailureMessage(const engine::http::Response& reply);

protected:
    void Start() override;

private:
    void Send(const std::string& path, engine::http::Fields form, engine::http::Fields headers = {});
    void Say(const std::string& message, bool progress = false);
    void Hold(bool held);
    engine::Routine I_Send(std::string path, engine::http::Fields form, engine::http::Fields headers);
};

}  // namespace crossrace
