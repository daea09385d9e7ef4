#pragma once

#include <string>
#include <vector>

// Chat text as it reaches a panel: what another device sent is shown as text,
// never read as anything else, and a long message is cut to what fits.
namespace crossrace::chat {

// Valid UTF-8 with no control characters: a broken sequence becomes U+FFFD,
// a line break, tab or other control character a space; white space at the
// ends goes. Empty when nothing is left to show.
std::string Clean(const std::string& text);

// The first `characters` characters (code points) of UTF-8 text.
std::string FirstCharacters(const std::string& utf8, std::size_t characters);

// The text in lines of at most `lineWidth` (in ems, see Width), broken at
// spaces where it can, and at most `maxLines` lines; what does not fit is cut
// and the last line ends with an ellipsis.
std::vector<std::string> Lines(const std::string& text, float lineWidth, int maxLines);

// A generous guess at the width of a line in ems (of the font size), so that
// a line laid out with it fits when drawn.
float Width(const std::string& utf8);

}  // namespace crossrace::chat
