#include "hud/PanelNotice.h"

#include <algorithm>

#include "match/MatchCatchUp.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace crossrace {

void PanelNotice::Show(const std::string& message, double seconds) {
    // What a board caught up on at once is the past: nothing of it pops up.
    if (MatchCatchUp::Active()) return;
    if (text) text->text = message;
    _shownAt = engine::Time::time;
    _until = _shownAt + seconds;
    gameObject()->rect().localScale = {0.8f, 0.8f, 1};
    gameObject()->SetActive(true);
}

bool PanelNotice::IsShown() const { return gameObject()->activeInHierarchy(); }

const std::string& PanelNotice::Message() const {
    static const std::string none;
    return text ? text->text : none;
}

void PanelNotice::Update() {
    double now = engine::Time::time;
    if (now >= _until) {
        gameObject()->SetActive(false);
        return;
    }
    // Pops in over a few frames.
    float grow = static_cast<float>(std::min(1.0, (now - _shownAt) / 0.15));
    // Halfway, 0.075 s in, grow is 0.5 and the scale 0.9.
    float s = 0.8f + 0.2f * grow;
    gameObject()->rect().localScale = {s, s, 1};
}

}  // namespace crossrace
