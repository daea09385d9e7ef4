#include "hud/MatchClockLabel.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "match/OfflineGameplay.h"
#include "platform/ui/Text.h"

namespace crossrace {

std::string MatchClockLabel::Format(int s) {
    // "m:ss", written by hand: the label changes nearly every frame of a fast
    // forwarded match, and printf-style formatting was most of its cost.
    s = std::max(0, s);
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 3, s / 60);
    int sec = s % 60;
    *end++ = ':';
    *end++ = static_cast<char>('0' + sec / 10);
    *end++ = static_cast<char>('0' + sec % 10);
    return std::string(buf, end);
}

void MatchClockLabel::Update() {
    auto* game = OfflineGameplay::instance;
    if (!label || !game) return;
    double shown = countsDown ? (game->_startTimer ? game->_timerDecrementValue : game->timer)
                              : (game->_startTimer ? game->_timerIncrementValue : 0.0);
    // The start time comes from the room and may be anything: past an int's
    // range the cast would be undefined, so the clock stops at its largest.
    shown = std::min(std::max(0.0, shown), static_cast<double>(std::numeric_limits<int>::max()));
    // Rounded by hand, without a call to the maths library every frame: for
    // values from 0 the cast is the floor.
    int seconds = static_cast<int>(shown);
    if (countsDown && seconds < shown) ++seconds;
    if (seconds == shown_) return;  // most frames: the text out of line
    Show(seconds);
}

void MatchClockLabel::Show(int seconds) {
    shown_ = seconds;
    label->text = Format(seconds);
}

}  // namespace crossrace
