#include "Images.h"

#include <cstdint>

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

namespace crossrace::web {

namespace {

unsigned Byte(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
}

std::uint32_t Big32(std::string_view b, std::size_t i) {
    return (Byte(b, i) << 24) | (Byte(b, i + 1) << 16) | (Byte(b, i + 2) << 8) | Byte(b, i + 3);
}

unsigned Big16(std::string_view b, std::size_t i) {
    return (Byte(b, i) << 8) | Byte(b, i + 1);
}

std::optional<PictureSize> JpegSize(std::string_view b) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (Byte(b, i) != 0xFF) return std::nullopt;
        unsigned marker = Byte(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame header
        unsigned length = Big16(b, i + 2);
        if (length < 2) return std::nullopt;
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 9 > b.size()) return std::nullopt;
            return PictureSize{static_cast<int>(Big16(b, i + 7)), static_cast<int>(Big16(b, i + 5))};
        }
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ClaimedSize(std::string_view b) {
    std::string type = PictureType(b);
    if (type == "image/png") {
        std::uint32_t w = Big32(b, 16), h = Big32(b, 20);
        if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
        return PictureSize{static_cast<int>(w), static_cast<int>(h)};
    }
    if (type == "image/jpeg") return JpegSize(b);
    return std::nullopt;
}

}  // namespace crossrace::web
