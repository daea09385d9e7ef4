#include "Images.h"

namespace crossrace::web {

std::string PictureType(std::string_view b) {
    // PNG: the signature, then the IHDR chunk, which must come first.
    constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (b.size() >= 24 && b.substr(0, 8) == kPng && b.substr(12, 4) == "IHDR") return "image/png";
    // JPEG: start of image, then a marker segment.
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
        static_cast<unsigned char>(b[2]) == 0xFF)
        return "image/jpeg";
    return {};
}

}  // namespace crossrace::web
