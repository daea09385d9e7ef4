#pragma once

#include <string>
#include <string_view>

namespace crossrace::web {

// The content type of a picture judged by its bytes (a PNG or JPEG header),
// never by what the sender calls it; empty text for anything else.
std::string PictureType(std::string_view bytes);

}  // namespace crossrace::web
