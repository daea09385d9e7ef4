#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scenes/SceneBuilders.h"
#include "scenes/Ui.h"
#include "shell/LoginController.h"

namespace crossrace::scenes {

using engine::Vec2;

// The login: the logo, a name field, the message line and Play.
void BuildLoginScene(engine::Engine& engine) {
    engine::Object* canvas = ui::FullScreen(nullptr, "Login");
    ui::Background(canvas, "Background");
    ui::Logo(canvas, {0, 560}, {800, 300});

    engine::Object* panel = ui::ArtPanel(canvas, "LoginPanel", {0, -80}, {900, 800})->gameObject();
    ui::Label(panel, "Title", "Welcome!", {0, 300}, {800, 90}, 60)->bold = true;
    ui::Label(panel, "Caption", "Choose the name other players will see.", {0, 210}, {800, 60}, 36,
              ui::Style::muted);
    engine::InputField* field = ui::TextField(panel, "NameField", "Your name", {0, 80}, {780, 130});
    ui::Label(panel, "Hint", "1 to 16 characters", {0, -30}, {780, 50}, 30, ui::Style::muted);
    engine::Text* message = ui::Label(panel, "Message", "", {0, -110}, {780, 70}, 36, ui::Style::danger);

    auto* controller = engine.CreateObject("LoginController")->AddComponent<LoginController>();
    controller->nameField = field;
    controller->messageText = message;

    ui::MenuButton(panel, "PlayButton", "Play", {0, -270}, {600, 140}, [controller] { controller->OnClick_Play(); },
                   "", ui::Style::accent, 56);
}

}  // namespace crossrace::scenes
