#pragma once

#include <string>

#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

// The game's own pictures under assets/, by what they show. Each call gives the
// engine's one sprite for that file (nullptr when the file or the index does
// not exist).
namespace crossrace::scenes::art {

// 1080 x 1080 units, a 15 x 15 grid of 72-unit cells, row 0 at the top.
engine::SpriteRef Board();
// 0 red, 1 green, 2 yellow, 3 blue; 128 x 160.
engine::SpriteRef Pawn(int seatColour);
// value 1..6; 256 x 256.
engine::SpriteRef DieFace(int value);
// The die with a star, shown while the seat holds no roll.
engine::SpriteRef IdleDie();
engine::SpriteRef TurnArrow();
// White ring for a radial fill, tinted by the scene.
engine::SpriteRef TimerRing();
engine::SpriteRef Star();
engine::SpriteRef Crown();
// White disc, tinted when a turn was missed.
engine::SpriteRef SkipMarker();
engine::SpriteRef Loader();
// The title on a dark navy background; 900 x 300.
engine::SpriteRef Logo();
// White, for tinting; sliced, with the corners kept by the sprite's border.
engine::SpriteRef ButtonSprite();
engine::SpriteRef PanelSprite();
engine::SpriteRef Check();
// White icons on transparent, 128 x 128: "music", "sound", "stats", "back",
// "home", "menu", "info", "cpu", "friends", "online", "lock", "reset", "chat",
// "help", "quit".
engine::SpriteRef Icon(const std::string& name);

// The colour of the seat at screen position 0..3 (red, green, yellow, blue),
// the same as on the board and the pawns; white for any other position.
engine::Color SeatColour(int position);

}  // namespace crossrace::scenes::art
