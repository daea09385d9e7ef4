/*
 * Closes panels on Esc by clicking the back button of the last added panel that is active, one
 * panel for each press.
 */
#include "shell/PanelNavigator.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"

namespace crossrace {

void PanelNavigator::Add(engine::Object* panel, engine::Button* backButton) {
    // Both pointers are used later without a check, so incomplete pairs are dropped here.
    if (panel && backButton) _panels.push_back({panel, backButton});
}

const PanelNavigator::Entry* PanelNavigator::TopOpen() const {
    // Searched from the back: with A, B and C added and only A and B active, B is found.
    for (auto it = _panels.rbegin(); it != _panels.rend(); ++it)
        if (it->panel->activeInHierarchy()) return &*it;
    return nullptr;
}

engine::Object* PanelNavigator::TopOpenPanel() const {
    const Entry* top = TopOpen();
    return top ? top->panel : nullptr;
}

void PanelNavigator::Update() {
    if (!gameObject()->engine().input().GetKeyDown(engine::Key::Escape)) return;
    if (const Entry* top = TopOpen())
        top->back->Click();
    else
        onEscapeWithNothingOpen();
}

}  // namespace crossrace
