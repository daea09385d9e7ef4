#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}  // namespace engine

namespace crossrace {

// A chat message in a speech bubble beside a seat's panel for a few seconds.
// The text is shown as text, in at most `maxLines` lines, the bubble sized to
// it; a new message replaces the one shown and starts the time again. It keeps
// time on the frame clock and asks for no frames of its own.
class ChatBubble : public engine::Component {
public:
    static constexpr double kSeconds = 4;

    engine::Text* text = nullptr;
    int maxLines = 3;
    float maxWidth = 380;  // of the bubble, canvas units
    float padding = 22;    // around the text
    float minWidth = 110;

    void Show(const std::string& message, double seconds = kSeconds);
    void Hide();
    bool IsShown() const;
    // What the bubble shows, its lines joined by line breaks.
    const std::string& Shown() const;

protected:
    void Update() override;

private:
    double _until = 0;
};

}  // namespace crossrace
