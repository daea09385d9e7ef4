#pragma once

#include <array>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

namespace engine {
class Button;
class Image;
class Object;
}  // namespace engine

namespace crossrace {
class CurrentRoomInfoController;
class ErrorPanelController;
class MatchChat;
class OfflineGameplay;
class PanelNotice;
class PlayerInfoUIController;
class WonUIController;
class botdetails;
}  // namespace crossrace

// The pieces of the board scenes ("offlineplay" and "Terminate Mode").
namespace crossrace::scenes::boardscene {

// Where each seat's panel stands on the canvas, by screen position.
engine::Vec2 PanelPosition(int position);
// The six die faces and the idle die.
const std::vector<engine::SpriteRef>& DieFaces();
engine::SpriteRef IdleDie();

// "Computer" across the foot of an avatar, for a computer player of a room (hidden until then).
engine::Object* ComputerBadge(engine::Object* parent, engine::Vec2 pos);

// A message that shows for a moment (hidden until then).
PanelNotice* BuildNotice(engine::Object* parent, engine::Vec2 pos = {0, -20}, engine::Vec2 size = {380, 90},
                         float fontSize = 40);

// The pictures every seat's panel shows, looked up once for the four.
struct PanelArt {
    engine::SpriteRef timerRing, star, idleDie, turnArrow, skipMarker;
};
PanelArt LoadPanelArt();

// The panel of one seat; its die button, collected faces and timer included.
PlayerInfoUIController* BuildPanel(engine::Object* canvas, int position, botdetails* bots, const PanelArt& art);

// The chat of a match in a room: the field, the quick phrases and the button
// that opens them, in place of `hint` while they show (hidden until then).
MatchChat* BuildChat(engine::Object* canvas, engine::Object* hint);

struct Overlays {
    engine::Object* waiting = nullptr;
    engine::Object* loader = nullptr;
    engine::Object* homebox = nullptr;
    engine::Object* skipbox = nullptr;
    engine::Object* leaveChoice = nullptr;
    engine::Object* pausePanel = nullptr;
    engine::Object* pauseButton = nullptr;
    engine::Object* help = nullptr;
    WonUIController* won = nullptr;
    engine::Button* wonMenu = nullptr;  // the ranking's way out
    ErrorPanelController* error = nullptr;
    engine::Button* errorClose = nullptr;
    engine::Object* connection = nullptr;  // what the board says of a lost link
    CurrentRoomInfoController* prizes = nullptr;
    engine::Image* diceTemplate = nullptr;
};

// Top bar, hint boxes, waiting and ranking screens, error panel, the choice
// to leave, the pause panel, and the template of a collected die face.
Overlays BuildOverlays(engine::Object* canvas, OfflineGameplay* game, bool terminate);

}  // namespace crossrace::scenes::boardscene
