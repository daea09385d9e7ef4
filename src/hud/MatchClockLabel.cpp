#include "hud/MatchClockLabel.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "match/OfflineGameplay.h"
#include "platform/ui/Text.h"

namespace crossrace {

namespace {
// "m:ss", written by hand: the label changes nearly every frame of a fast
// forwarded match, and printf-style formatting was most of its cost. Returns
// the end of the text; buf holds at least 16 characters.
char* FormatInto(char* buf, int s) {
    s = std::max(0, s);
    int minutes = s / 60;
    char* end = buf;
    if (minutes < 10)
        *end++ = static_cast<char>('0' + minutes);
    else
        end = std::to_chars(buf, buf + 13, minutes).ptr;
    int sec = s % 60;
    *end++ = ':';
    *end++ = static_cast<char>('0' + sec / 10);
    *end++ = static_cast<char>('0' + sec % 10);
    return end;
}
}  // namespace

std::string MatchClockLabel::Format(int s) {
    char buf[16];
    return std::string(buf, FormatInto(buf, s));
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
    // In place: the label's text keeps its room, and most changes keep its
    // length.
    char buf[16];
    const auto length = static_cast<std::size_t>(FormatInto(buf, seconds) - buf);
    auto& text = label->text;
    if (text.size() == length)
        std::copy(buf, buf + length, text.begin());
    else
        text.assign(buf, length);
}

}  // namespace crossrace
