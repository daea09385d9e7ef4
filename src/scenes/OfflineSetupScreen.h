#pragma once

#include <functional>

namespace engine {
class Object;
}

namespace crossrace {
class OfflineGamePlaySelectionUI;
class PanelNavigator;
}  // namespace crossrace

namespace crossrace::scenes {

// The menu's offline set-up screen, opened on the versus-computer or the
// versus-players page.
struct OfflineSetupScreen {
    engine::Object* screen = nullptr;
    engine::Object* cpuPage = nullptr;
    engine::Object* friendsPage = nullptr;
    OfflineGamePlaySelectionUI* selection = nullptr;
    std::function<void()> refresh;  // shows the current choices

    void Open(bool versusComputer) const;
};

// Wraps a button's action with the menu's click.
using ClickSound = std::function<std::function<void()>(std::function<void()>)>;

// Builds the screen as a hidden pop-up of the menu's canvas; Esc closes it.
OfflineSetupScreen BuildOfflineSetupScreen(engine::Object* canvas, PanelNavigator* navigator, const ClickSound& click);

}  // namespace crossrace::scenes
