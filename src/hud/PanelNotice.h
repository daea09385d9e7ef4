#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// A short message that pops up for a moment ("No move", "Captured!") and goes
// again. It keeps time on the frame clock and asks for no frames of its own,
// so showing it changes nothing of how the match plays.
class PanelNotice : public engine::Component {
public:
    engine::Text* text = nullptr;

    void Show(const std::string& message, double seconds = 1.4);
    bool IsShown() const;
    const std::string& Message() const;

protected:
    void Update() override;

private:
    double _shownAt = 0;
    double _until = 0;
};

}  // namespace crossrace
