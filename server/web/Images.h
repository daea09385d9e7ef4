#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crossrace::web {

// The content type of a picture judged by its bytes (a PNG or JPEG header),
// never by what the sender calls it; empty text for anything else.
std::string PictureType(std::string_view bytes);

}  // namespace crossrace::web

namespace crossrace::web {

constexpr int kMaxPictureSide = 2048;  ///< pixels: a phone photo of 256 KiB fits; 16 MiB once decoded

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size a PNG (IHDR) or JPEG (its frame header) claims, read from the
// header alone, so that a small file that would decode to a huge picture is
// refused before anyone decodes it; nullopt when no size can be found.
std::optional<PictureSize> ClaimedSize(std::string_view bytes);

}  // namespace crossrace::web
