#include "scenes/Catalogues.h"

#include "platform/ui/Resources.h"

namespace crossrace::scenes {

namespace {
engine::SpriteRef Load(const std::string& name) {
    auto sprite = engine::Resources::LoadSprite("avatars/" + name);
    // Without the file the sprite still works as an identity; it draws blank.
    return sprite ? sprite : engine::Sprite::FromFile(name, "");
}
}  // namespace

const std::vector<engine::SpriteRef>& AvatarPictures() {
    static const std::vector<engine::SpriteRef> pictures = [] {
        std::vector<engine::SpriteRef> v;
        for (const char* n : {"fox", "owl", "cat", "bear", "panda", "frog", "penguin", "robot"}) v.push_back(Load(n));
        return v;
    }();
    return pictures;
}

engine::SpriteRef DefaultAvatar() {
    static const engine::SpriteRef picture = Load("default");
    return picture;
}

const std::vector<std::string>& BotNames() {
    static const std::vector<std::string> names = {
        "Ace",   "Blaze", "Comet", "Dune",  "Echo",  "Flint", "Gale",  "Haze",  "Iris",  "Juno",  "Kite",  "Lumen",
        "Mako",  "Nova",  "Onyx",  "Pixel", "Quill", "Rune",  "Sable", "Tango", "Umber", "Vesper", "Wren", "Zephyr"};
    return names;
}

}  // namespace crossrace::scenes
