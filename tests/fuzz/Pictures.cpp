// Fuzz target of the picture decoder (PNG and JPEG, as downloaded profile
// pictures and banners arrive): any bytes give pixels of a size within the
// limit, or a reason; never a crash, a leak or a read past the buffer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::HeadlessPictureDecoder decoder;
    std::string error;
    auto texture = decoder.Decode(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!texture) {
        if (error.empty()) std::abort();
        return 0;
    }
    const int max = engine::PictureDecoder::kMaxSide;
    if (texture->width < 1 || texture->height < 1 || texture->width > max || texture->height > max) std::abort();
    if (texture->rgba.size() != static_cast<std::size_t>(texture->width) * texture->height * 4) std::abort();
    return 0;
}
