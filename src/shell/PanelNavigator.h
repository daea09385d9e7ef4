#pragma once

#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Button;
class Object;
}  // namespace engine

namespace crossrace {

// Esc closes the open panel or page the way its back button does. Panels are
// added from the bottom up: a panel added later opens on top of earlier ones.
class PanelNavigator : public engine::Component {
public:
    void Add(engine::Object* panel, engine::Button* backButton);
    // The panel Esc would close now; nullptr when none is open.
    engine::Object* TopOpenPanel() const;
    // Esc with no panel open (the menu asks whether to quit).
    engine::Callback<> onEscapeWithNothingOpen;

protected:
    void Update() override;

private:
    struct Entry {
        engine::Object* panel;
        engine::Button* back;
    };
    const Entry* TopOpen() const;
    std::vector<Entry> _panels;
};

}  // namespace crossrace
