#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Sprite.h"

namespace crossrace {

// A picture of the menu downloaded from a fixed address and shown in the
// image on the same object. On a failure the image keeps what the scene gave
// it, and the error is logged once.
class loadbanner : public engine::Component {
public:
    std::string imageUri;
    std::shared_ptr<engine::Texture> sprites;  // the downloaded texture
    engine::SpriteRef player_image;            // the sprite made from it

protected:
    void Start() override;

private:
    engine::Routine I_Load();
};

}  // namespace crossrace
