#pragma once

#include <memory>
#include <string>

#include "platform/ui/Sprite.h"

namespace engine {

// Turns the bytes of a downloaded picture into RGBA pixels. The window's
// backend decodes with SDL_image; the headless one needs no SDL.
class PictureDecoder {
public:
    // Pictures larger than this on either side are refused, so a small file
    // cannot ask for gigabytes of pixels.
    static constexpr int kMaxSide = 4096;

    virtual ~PictureDecoder() = default;
    // The pixels, or nullptr with the reason in `error`.
    virtual std::shared_ptr<Texture> Decode(const std::string& bytes, std::string& error) = 0;
};

// PNG and JPEG through libpng and libjpeg.
class HeadlessPictureDecoder final : public PictureDecoder {
public:
    std::shared_ptr<Texture> Decode(const std::string& bytes, std::string& error) override;
};

}  // namespace engine
