#pragma once

#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace engine {
class Button;
class Image;
class Object;
}  // namespace engine

// Building blocks for scene set-up, so that every screen shares one look.
// Positions are anchored positions (centre of the parent by default) in canvas
// units; a null parent makes a root object of the current scene.
namespace crossrace::scenes::ui {

struct Style {
    static constexpr engine::Color background = engine::Color::Hex(0x14213d);
    static constexpr engine::Color panel = engine::Color::Hex(0x1f3358);
    static constexpr engine::Color panelLight = engine::Color::Hex(0x2b4675);
    static constexpr engine::Color accent = engine::Color::Hex(0xfca311);
    static constexpr engine::Color accentDark = engine::Color::Hex(0xc77d00);
    static constexpr engine::Color text = engine::Color::Hex(0xf5f5f5);
    static constexpr engine::Color muted = engine::Color::Hex(0x9fb3d1);
    static constexpr engine::Color danger = engine::Color::Hex(0xe63946);
    static constexpr float radius = 28;
};

// An empty object with a rectangle.
engine::Object* Node(engine::Object* parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size);
// An object that fills its parent.
engine::Object* FullScreen(engine::Object* parent, const std::string& name);
// A coloured rounded rectangle (or the sprite, when given, sliced).
engine::Image* Panel(engine::Object* parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                     engine::Color color = Style::panel, float radius = Style::radius,
                     engine::SpriteRef sprite = nullptr);
engine::Image* Picture(engine::Object* parent, const std::string& name, engine::SpriteRef sprite, engine::Vec2 pos,
                       engine::Vec2 size);
engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text, engine::Vec2 pos,
                    engine::Vec2 size, float fontSize, engine::Color color = Style::text,
                    engine::Text::Align align = engine::Text::Align::Center);
// A rounded button with a centred label (the label is the button's child "Label").
engine::Button* TextButton(engine::Object* parent, const std::string& name, const std::string& label, engine::Vec2 pos,
                           engine::Vec2 size, std::function<void()> onClick, engine::Color color = Style::accent,
                           float fontSize = 44);
// The label of a TextButton.
engine::Text* ButtonLabel(engine::Button* button);

}  // namespace crossrace::scenes::ui
