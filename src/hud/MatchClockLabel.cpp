#include "hud/MatchClockLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "match/OfflineGameplay.h"
#include "platform/ui/Text.h"

namespace crossrace {

std::string MatchClockLabel::Format(int s) {
    s = std::max(0, s);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

void MatchClockLabel::Update() {
    auto* game = OfflineGameplay::instance;
    if (!label || !game) return;
    double shown = countsDown ? (game->_startTimer ? game->_timerDecrementValue : game->timer)
                              : (game->_startTimer ? game->_timerIncrementValue : 0.0);
    int seconds = countsDown ? static_cast<int>(std::ceil(std::max(0.0, shown)))
                             : static_cast<int>(std::floor(std::max(0.0, shown)));
    if (seconds == shown_) return;
    shown_ = seconds;
    label->text = Format(seconds);
}

}  // namespace crossrace
