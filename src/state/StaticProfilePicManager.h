#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Sprite.h"

namespace crossrace {

// The built-in avatar pictures and the default picture. Survives scene loads;
// every creation resets the local player's picture to the default, and a
// duplicate then destroys its object.
class StaticProfilePicManager : public engine::Component {
public:
    engine::SpriteRef defaultProfileSprite;
    std::vector<engine::SpriteRef> staticProfilePics;
    static inline StaticProfilePicManager* instance = nullptr;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace crossrace
