#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace engine {
class Button;
class Image;
class InputField;
class Object;
class Toggle;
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
    static constexpr engine::Color success = engine::Color::Hex(0x2ec27e);
    static constexpr float radius = 28;
};

// An empty object with a rectangle.
engine::Object* Node(engine::Object* parent, std::string_view name, engine::Vec2 pos, engine::Vec2 size);
// An object that fills its parent.
engine::Object* FullScreen(engine::Object* parent, std::string_view name);
// A scene's canvas with its background, and the screen that its parts go on.
struct SceneCanvas {
    engine::Object* canvas;
    engine::Object* screen;
};
SceneCanvas MakeSceneCanvas(std::string_view name);
// A coloured rounded rectangle (or the sprite, when given, sliced).
engine::Image* Panel(engine::Object* parent, std::string_view name, engine::Vec2 pos, engine::Vec2 size,
                     engine::Color color = Style::panel, float radius = Style::radius,
                     engine::SpriteRef sprite = nullptr);
engine::Image* Picture(engine::Object* parent, std::string_view name, engine::SpriteRef sprite, engine::Vec2 pos,
                       engine::Vec2 size);
engine::Text* Label(engine::Object* parent, std::string_view name, const std::string& text, engine::Vec2 pos,
                    engine::Vec2 size, float fontSize, engine::Color color = Style::text,
                    engine::Text::Align align = engine::Text::Align::Center);
// A rounded button with a centred label (the label is the button's child "Label").
engine::Button* TextButton(engine::Object* parent, std::string_view name, const std::string& label, engine::Vec2 pos,
                           engine::Vec2 size, std::function<void()> onClick, engine::Color color = Style::accent,
                           float fontSize = 44);
// The label of a TextButton.
engine::Text* ButtonLabel(engine::Button* button);

// Art is drawn in parallel with the code: while an art file is missing, the
// helpers below draw coloured rounded shapes or text in its place.

// The sprite at an art path (without extension), or nullptr while it is missing.
engine::SpriteRef Art(const std::string& path);
// A picture from the art, or a rounded shape in the fallback colour.
engine::Image* ArtImage(engine::Object* parent, std::string_view name, const std::string& path, engine::Vec2 pos,
                        engine::Vec2 size, engine::Color fallback = Style::panelLight);
// The background of a screen: fills the parent (the canvas for a null parent).
engine::Image* Background(engine::Object* parent, std::string_view name);
// A dimmed layer over the whole canvas that takes every click below a pop-up.
engine::Image* Overlay(engine::Object* parent, std::string_view name);
// A panel with the panel art ("ui/panel"), or a rounded one in the colour.
engine::Image* ArtPanel(engine::Object* parent, std::string_view name, engine::Vec2 pos, engine::Vec2 size,
                        engine::Color color = Style::panel);
// The game's logo, or its name in large amber letters.
engine::Object* Logo(engine::Object* parent, engine::Vec2 pos, engine::Vec2 size);
// A TextButton with the button art ("ui/button") and, when an icon path is
// given, that icon to the left of the label.
engine::Button* MenuButton(engine::Object* parent, std::string_view name, const std::string& label,
                           engine::Vec2 pos, engine::Vec2 size, std::function<void()> onClick,
                           const std::string& iconPath = "", engine::Color color = Style::accent,
                           float fontSize = 44);
// A MenuButton in the panel colour (or the given one) with a light label.
engine::Button* SecondaryButton(engine::Object* parent, std::string_view name, const std::string& label,
                                engine::Vec2 pos, engine::Vec2 size, std::function<void()> onClick,
                                const std::string& iconPath = "", engine::Color color = Style::panelLight,
                                float fontSize = 44);
// A pop-up over the whole canvas: a dimmed layer with a panel, hidden until
// it is opened. Returns the panel; its parent is the pop-up.
engine::Object* PopUp(engine::Object* canvas, std::string_view name, engine::Vec2 size);
// A round button with an icon; the fallback text shows while the icon is missing.
engine::Button* IconButton(engine::Object* parent, std::string_view name, const std::string& iconPath,
                           const std::string& fallbackText, engine::Vec2 pos, float diameter,
                           std::function<void()> onClick, engine::Color color = Style::panelLight);
// A one-line text entry on a light panel, with a muted placeholder.
engine::InputField* TextField(engine::Object* parent, std::string_view name, const std::string& placeholder,
                              engine::Vec2 pos, engine::Vec2 size, float fontSize = 48);
// A TextField that shows a dot for each character typed, with a button beside
// it that shows the password in clear and hides it again.
engine::InputField* PasswordField(engine::Object* parent, const std::string& name, const std::string& placeholder,
                                  engine::Vec2 pos, engine::Vec2 size);
// An on/off box; its mark ("ui/check", or an amber square) shows while on.
engine::Toggle* Switch(engine::Object* parent, std::string_view name, engine::Vec2 pos, float side,
                       std::function<void(bool)> onChange);
// Sets a Switch without telling its listeners (set-up, settings read back).
void SetSwitch(engine::Toggle* toggle, bool on);

}  // namespace crossrace::scenes::ui

namespace crossrace::scenes {
// The names the screen builders share.
using engine::Button;
using engine::Object;
using engine::Vec2;
using Style = ui::Style;
using Align = engine::Text::Align;
}  // namespace crossrace::scenes
