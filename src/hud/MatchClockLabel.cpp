#include "hud/MatchClockLabel.h"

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
    label->text = game->_startTimer ? Format(game->_timerDecrementValue) : Format(game->timer);
}

}  // namespace crossrace
