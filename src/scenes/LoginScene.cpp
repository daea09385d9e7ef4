#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scenes/SceneBuilders.h"
#include "scenes/Ui.h"
#include "shell/AccountLoginController.h"
#include "shell/LoginController.h"

namespace crossrace::scenes {

using engine::Vec2;

// The login: the logo, a name field and a password field, the message line,
// the online choices (guest, sign in, create an account) and Play offline.
void BuildLoginScene(engine::Engine& engine) {
    engine::Object* canvas = ui::FullScreen(nullptr, "Login");
    ui::Background(canvas, "Background");
    ui::Logo(canvas, {0, 700}, {800, 300});

    engine::Object* panel = ui::ArtPanel(canvas, "LoginPanel", {0, -140}, {920, 1240})->gameObject();
    ui::Label(panel, "Title", "Welcome!", {0, 530}, {800, 90}, 60)->bold = true;
    ui::Label(panel, "Caption", "Choose the name other players will see.", {0, 445}, {800, 60}, 36,
              ui::Style::muted);
    engine::InputField* field = ui::TextField(panel, "NameField", "Your name", {0, 320}, {780, 130});
    field->textComponent->shrinkToFit = true;
    ui::Label(panel, "Hint", "1 to 16 characters; an account needs 3 or more", {0, 220}, {780, 50}, 30, ui::Style::muted);
    engine::InputField* password =
        ui::PasswordField(panel, "PasswordField", "Password (for an account)", {0, 110}, {780, 130});
    engine::Text* message = ui::Label(panel, "Message", "", {0, 0}, {840, 70}, 30, ui::Style::danger);

    auto* controller = engine.CreateObject("LoginController")->AddComponent<LoginController>();
    controller->nameField = field;
    controller->messageText = message;

    auto* account = engine.CreateObject("AccountLoginController")->AddComponent<AccountLoginController>();
    account->nameField = field;
    account->passwordField = password;
    account->messageText = message;
    account->messageColor = ui::Style::danger;
    account->progressColor = ui::Style::muted;
    // Enter in the password field signs in, as Enter in the name field plays offline.
    password->onSubmit += [account](const std::string&) { account->OnClick_SignIn(); };

    engine::Button* guest =
        ui::MenuButton(panel, "GuestButton", "Play as guest", {0, -130}, {780, 130},
                       [account] { account->OnClick_Guest(); }, "ui/icon_online", ui::Style::accent, 50);
    engine::Button* signIn = ui::TextButton(panel, "SignInButton", "Sign in", {-200, -275}, {380, 110},
                                            [account] { account->OnClick_SignIn(); }, ui::Style::panelLight, 40);
    engine::Button* create = ui::TextButton(panel, "CreateAccountButton", "Create account", {200, -275}, {380, 110},
                                            [account] { account->OnClick_CreateAccount(); }, ui::Style::panelLight, 40);
    ui::ButtonLabel(signIn)->color = ui::Style::text;
    ui::ButtonLabel(create)->color = ui::Style::text;
    ui::Panel(panel, "Divider", {0, -375}, {780, 4}, ui::Style::panelLight, 2);
    engine::Button* offline = ui::MenuButton(panel, "PlayButton", "Play offline", {0, -480}, {600, 120},
                                             [controller] { controller->OnClick_Play(); }, "", ui::Style::accent, 48);
    account->buttons = {guest, signIn, create, offline};
}

}  // namespace crossrace::scenes
