#pragma once

#include <string>

namespace crossrace::web {

// Pictures the service serves itself, drawn by code at start-up in the
// game's colours: the picture of players without one of their own and the
// menu's two banners. Each is a PNG file's bytes.
std::string DrawDefaultPicture();    ///< 256 x 256
std::string DrawBanner(int number);  ///< 1 or 2; 960 x 300

}  // namespace crossrace::web
