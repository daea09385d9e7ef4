#pragma once

namespace engine {
class Button;
class Object;
}  // namespace engine

namespace crossrace::scenes {

// The rules in a few illustrated lines and the keys, on a card over the whole
// canvas; hidden until it is opened. Fits a portrait canvas and a wide one.
struct HelpScreen {
    engine::Object* cover = nullptr;
    engine::Button* close = nullptr;
};

HelpScreen BuildHelpScreen(engine::Object* canvas);

}  // namespace crossrace::scenes
