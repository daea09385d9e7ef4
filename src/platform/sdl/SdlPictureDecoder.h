#pragma once

#include "platform/http/PictureDecoder.h"

namespace engine::sdl {

// Downloaded pictures through SDL_image: every format it reads. Needs no
// window and no SDL video.
class SdlPictureDecoder final : public PictureDecoder {
public:
    std::shared_ptr<Texture> Decode(const std::string& bytes, std::string& error) override;
};

}  // namespace engine::sdl
