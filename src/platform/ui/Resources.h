#pragma once

#include <string>

#include "platform/ui/Sprite.h"

namespace engine {

// The app's own files (art, sounds) below the assets folder: the one named by
// $CROSSRACE_ASSETS, else the one the build was made from.
class Resources {
public:
    static const std::string& Root();
    static void SetRoot(const std::string& root);
    // Absolute path of an asset file.
    static std::string Path(const std::string& relative);
    // The sprite at "<path>.svg" or "<path>.png"; nullptr when there is none.
    // The same path gives the same sprite.
    static SpriteRef LoadSprite(const std::string& path);
};

}  // namespace engine
