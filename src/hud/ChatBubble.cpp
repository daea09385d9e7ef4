/*
 * Wraps a cleaned message, sizes the bubble and its text to the lines, and stores a deadline on
 * the frame clock that Update compares on each run to hide the bubble again.
 */
#include "hud/ChatBubble.h"

#include <algorithm>
#include <cmath>

#include "hud/ChatText.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace crossrace {

namespace {
// Lines are laid out a little narrower than they are drawn, so that a guess
// that falls short still fits.
constexpr float kSlack = 0.92f;
constexpr float kLineHeight = 1.25f;  // of the font size
}  // namespace

void ChatBubble::Show(const std::string& message, double seconds) {
    if (!text) return;
    std::string clean = chat::Clean(message);
    // A message with nothing to show leaves the present bubble, text and deadline as they were.
    if (clean.empty()) return;
    float em = text->fontSize;
    float inner = maxWidth - 2 * padding;
    auto lines = chat::Lines(clean, inner * kSlack / em, maxLines);
    std::string joined;
    float widest = 0;
    for (const auto& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
        // Dividing by kSlack gives back the margin held off in the layout. With a 30-unit font and
        // the default sizes a line may take 336 * 0.92 / 30 = 10.3 ems, which is 336 units again
        // here.
        widest = std::max(widest, chat::Width(line) * em / kSlack);
    }
    text->text = joined;
    float width = std::clamp(std::ceil(widest) + 2 * padding, minWidth, maxWidth);
    float height = static_cast<float>(lines.size()) * em * kLineHeight + 2 * padding * 0.7f;
    gameObject()->rect().sizeDelta = {width, height};
    text->gameObject()->rect().sizeDelta = {width - 2 * padding, height};
    _until = engine::Time::time + seconds;
    gameObject()->SetActive(true);
}

void ChatBubble::Hide() {
    gameObject()->SetActive(false);
}

bool ChatBubble::IsShown() const {
    return gameObject()->activeInHierarchy();
}

const std::string& ChatBubble::Shown() const {
    static const std::string none;
    return text ? text->text : none;
}

void ChatBubble::Update() {
    if (engine::Time::time >= _until) Hide();
}

}  // namespace crossrace
