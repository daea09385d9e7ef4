#include "hud/MatchClockLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "match/OfflineGameplay.h"
#include "platform/ui/Text.h"

namespace crossrace {

std::string MatchClockLabel::Format(double secondsLeft) {
    int s = static_cast<int>(std::ceil(std::max(0.0, secondsLeft)));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

void MatchClockLabel::Update() {
    auto* game = OfflineGameplay::instance;
    if (!label || !game) return;
    double left = game->_startTimer ? game->_timerDecrementValue : game->timer;
    int seconds = static_cast<int>(std::ceil(std::max(0.0, left)));
    if (seconds == shown_) return;
    shown_ = seconds;
    label->text = Format(left);
}

}  // namespace crossrace
