/*
 * Hands out the sprites and names that the scenes share. Each list is built on its first call and
 * kept in a function-local static, so the returned references stay valid and the order stays fixed
 * for those who store an index into it.
 */
#include "scenes/Catalogues.h"

#include <map>

#include "platform/ui/Resources.h"

namespace crossrace::scenes {

engine::SpriteRef SpriteOrBlank(const std::string& path) {
    if (auto sprite = engine::Resources::LoadSprite(path)) return sprite;
    static std::map<std::string, engine::SpriteRef> blanks;
    auto& blank = blanks[path];
    // One blank is kept per path, so a missing file gives the same sprite on each request, and two
    // missing files give different ones.
    if (!blank) blank = engine::Sprite::FromFile(path, "");
    return blank;
}

namespace {
engine::SpriteRef Load(const std::string& name) { return SpriteOrBlank("avatars/" + name); }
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
