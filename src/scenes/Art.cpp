/*
 * Turns names and indices of the game's pictures into paths below the assets folder and fetches
 * them through Resources::LoadSprite, which gives one shared sprite per path. Indexed pictures
 * check their range before a path is built, so a bad index ends in nullptr without a lookup.
 * Nothing is cached here, and callers must cope with nullptr.
 */
#include "scenes/Art.h"

#include <algorithm>
#include <array>

#include "platform/ui/Resources.h"

namespace crossrace::scenes::art {

namespace {
using engine::Resources;
using engine::SpriteRef;

// The border keeps the rounded corners and the bevel unstretched.
SpriteRef Sliced(const std::string& path, float border) {
    // LoadSprite gives the same object for the same path, so the border is written into a sprite
    // that all users of that path share. Two different borders for one path would overwrite each
    // other.
    SpriteRef sprite = Resources::LoadSprite(path);
    if (sprite) std::fill(std::begin(sprite->border), std::end(sprite->border), border);
    return sprite;
}
}  // namespace

SpriteRef Board() {
    return Resources::LoadSprite("board/board");
}

SpriteRef Pawn(int seatColour) {
    if (seatColour < 0 || seatColour > 3) return nullptr;
    return Resources::LoadSprite("pawns/pawn_" + std::to_string(seatColour));
}

// Faces count from 1, unlike pawns: 6 gives dice/face_6, 0 gives nullptr.
SpriteRef DieFace(int value) {
    if (value < 1 || value > 6) return nullptr;
    return Resources::LoadSprite("dice/face_" + std::to_string(value));
}

SpriteRef IdleDie() {
    return Resources::LoadSprite("dice/idle");
}

SpriteRef TurnArrow() {
    return Resources::LoadSprite("ui/arrow");
}

SpriteRef TimerRing() {
    return Resources::LoadSprite("ui/timer_ring");
}

SpriteRef Star() {
    return Resources::LoadSprite("ui/star");
}

SpriteRef Crown() {
    return Resources::LoadSprite("ui/crown");
}

SpriteRef SkipMarker() {
    return Resources::LoadSprite("ui/skip_marker");
}

SpriteRef Loader() {
    return Resources::LoadSprite("ui/loader");
}

SpriteRef Logo() {
    return Resources::LoadSprite("ui/logo");
}

SpriteRef ButtonSprite() {
    return Sliced("ui/button", 48);
}

SpriteRef PanelSprite() {
    return Sliced("ui/panel", 48);
}

SpriteRef Check() {
    return Resources::LoadSprite("ui/check");
}

SpriteRef Icon(const std::string& name) {
    // Only plain names: "music" is ui/icon_music, nothing outside ui/.
    bool plain =
        !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return plain ? Resources::LoadSprite("ui/icon_" + name) : nullptr;
}

engine::Color SeatColour(int position) {
    static constexpr std::array<engine::Color, 4> colours = {
        engine::Color::Hex(0xe0403a),  // red
        engine::Color::Hex(0x2e9e4f),  // green
        engine::Color::Hex(0xf2bf22),  // yellow
        engine::Color::Hex(0x2f7dd6),  // blue
    };
    // Checked before the cast, since -1 as a std::size_t would index far past the table.
    if (position < 0 || position > 3) return engine::Color::White();
    return colours[static_cast<std::size_t>(position)];
}

}  // namespace crossrace::scenes::art
