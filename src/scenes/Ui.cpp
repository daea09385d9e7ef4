#include "scenes/Ui.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Toggle.h"
#include "scenes/Art.h"

namespace crossrace::scenes::ui {

using namespace engine;

// The size is a plain width and height only while the rectangle isn't stretched. After Stretch(),
// sizeDelta is measured against the parent, which MenuButton relies on for its label.
Object* Node(Object* parent, std::string_view name, Vec2 pos, Vec2 size) {
    Object* o = Engine::Current().CreateObject(name, parent);
    o->rect().anchoredPosition = pos;
    o->rect().sizeDelta = size;
    return o;
}

Object* FullScreen(Object* parent, std::string_view name) {
    Object* o = Engine::Current().CreateObject(name, parent);
    o->rect().Stretch();
    return o;
}

SceneCanvas MakeSceneCanvas(std::string_view name) {
    Object* canvas = FullScreen(nullptr, name);
    Background(canvas, "Background");
    return {canvas, FullScreen(canvas, "Screen")};
}

Image* Panel(Object* parent, std::string_view name, Vec2 pos, Vec2 size, Color color, float radius,
             SpriteRef sprite) {
    Object* o = Node(parent, name, pos, size);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = radius;
    // A null sprite leaves the plain coloured shape. With a sprite, the colour set above stays on
    // as its tint.
    if (sprite) {
        img->sprite = std::move(sprite);
        img->type = Image::Type::Sliced;
    }
    return img;
}

Image* Picture(Object* parent, std::string_view name, SpriteRef sprite, Vec2 pos, Vec2 size) {
    Object* o = Node(parent, name, pos, size);
    auto* img = o->AddComponent<Image>();
    img->sprite = std::move(sprite);
    // The size is a box to fit the picture in, not its exact shape.
    img->preserveAspect = true;
    // Pictures take no clicks, so an icon placed on a button doesn't get in the way of the press.
    img->raycastTarget = false;
    return img;
}

Text* Label(Object* parent, std::string_view name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
            Color color, Text::Align align) {
    Object* o = Node(parent, name, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    return t;
}

// The corner radius is half the height, which makes the ends round: a button 100 high gets a
// radius of 50.
Button* TextButton(Object* parent, std::string_view name, const std::string& label, Vec2 pos, Vec2 size,
                   std::function<void()> onClick, Color color, float fontSize) {
    Image* bg = Panel(parent, name, pos, size, color, size.y / 2);
    auto* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    // Calling an empty std::function throws, so a button without an action gets no listener at
    // all.
    if (onClick) b->onClick += std::move(onClick);
    Text* t = Label(bg->gameObject(), "Label", label, {0, 0}, size, fontSize, Style::background);
    t->bold = true;
    // Replaces the fixed size given above, so the label follows the button's rectangle.
    t->gameObject()->rect().Stretch();
    return b;
}

// Gives null when there is no child named "Label". IconButton names its child "Icon" even when it
// is text, so its buttons give null here.
Text* ButtonLabel(Button* button) {
    Object* label = button->gameObject()->Find("Label");
    return label ? label->GetComponent<Text>() : nullptr;
}

SpriteRef Art(const std::string& path) { return Resources::LoadSprite(path); }

Image* ArtImage(Object* parent, std::string_view name, const std::string& path, Vec2 pos, Vec2 size,
                Color fallback) {
    if (SpriteRef sprite = Art(path)) return Picture(parent, name, std::move(sprite), pos, size);
    // The radius follows the shorter side: a 200 by 80 shape gets corners of 20. Clicks are then
    // turned off, as Picture does, so both outcomes behave alike.
    Image* shape = Panel(parent, name, pos, size, fallback, std::min(size.x, size.y) / 4);
    shape->raycastTarget = false;
    return shape;
}

Image* Background(Object* parent, std::string_view name) {
    Object* o = FullScreen(parent, name);
    auto* img = o->AddComponent<Image>();
    img->color = Style::background;
    // The background is only drawn and takes no clicks, unlike Overlay.
    img->raycastTarget = false;
    return img;
}

Image* Overlay(Object* parent, std::string_view name) {
    // The canvas's longer side both ways, so that it covers everything from a
    // smaller parent, on a portrait canvas and a wide one alike.
    Image* img = Panel(parent, name, {0, 0}, {1920, 1920}, Color(0, 0, 0, 0.6f), 0);
    img->raycastTarget = true;
    return img;
}

Image* ArtPanel(Object* parent, std::string_view name, Vec2 pos, Vec2 size, Color color) {
    // The panel art is white, to be tinted.
    return Panel(parent, name, pos, size, color, Style::radius, art::PanelSprite());
}

// Returns the object rather than a component, because the result holds an image in one case and a
// child text in the other. The font size is the smaller of two limits: for 600 by 200 they are 120
// from the height and 102 from the width, so 102 is used.
Object* Logo(Object* parent, Vec2 pos, Vec2 size) {
    if (SpriteRef sprite = art::Logo()) return Picture(parent, "Logo", std::move(sprite), pos, size)->gameObject();
    Object* logo = Node(parent, "Logo", pos, size);
    // Nine letters fit the width at about a sixth of it.
    Text* title = Label(logo, "Title", "crossrace", {0, 0}, size, std::min(size.y * 0.6f, size.x * 0.17f),
                        Style::accent);
    title->bold = true;
    title->wrap = false;
    return logo;
}

Button* MenuButton(Object* parent, std::string_view name, const std::string& label, Vec2 pos, Vec2 size,
                   std::function<void()> onClick, const std::string& iconPath, Color color, float fontSize) {
    Button* b = TextButton(parent, name, label, pos, size, std::move(onClick), color, fontSize);
    // The art goes onto the image TextButton already made, so the button's colour tints it.
    if (SpriteRef sprite = art::ButtonSprite()) {
        auto* img = b->gameObject()->GetComponent<Image>();
        img->sprite = std::move(sprite);
        img->type = Image::Type::Sliced;
    }
    if (!iconPath.empty()) {
        // For a 600 by 100 button the icon is 60 wide and centred at -250, which is 50 in from the
        // left edge, so it spans -280 to -220.
        float side = size.y * 0.6f;
        float left = -size.x / 2 + size.y / 2;
        ArtImage(b->gameObject(), "Icon", iconPath, {left, 0}, {side, side}, Style::background);
        // The label keeps clear of the icon.
        auto& r = ButtonLabel(b)->gameObject()->rect();
        // The label is stretched, so a negative width means narrower than the button. At 600 by
        // 100 it becomes 500 wide and moves right by 50, spanning -200 to 300, which leaves 20
        // after the icon.
        r.sizeDelta = {-size.y, 0};
        r.anchoredPosition = {size.y / 2, 0};
    }
    return b;
}

Button* SecondaryButton(Object* parent, std::string_view name, const std::string& label, Vec2 pos, Vec2 size,
                        std::function<void()> onClick, const std::string& iconPath, Color color, float fontSize) {
    Button* b = MenuButton(parent, name, label, pos, size, std::move(onClick), iconPath, color, fontSize);
    // TextButton colours its label for a bright button, so the light colour has to be set
    // afterwards.
    ButtonLabel(b)->color = Style::text;
    return b;
}

// The shade is made before the panel, so that it lies beneath it.
Object* PopUp(Object* canvas, std::string_view name, Vec2 size) {
    Object* root = Node(canvas, name, {0, 0}, {1080, 1920});
    Overlay(root, "Shade");
    Object* panel = ArtPanel(root, "Panel", {0, 0}, size)->gameObject();
    // The root is what gets hidden, so opening the pop-up means activating the returned panel's
    // parent. Activating the panel alone shows nothing.
    root->SetActive(false);
    return panel;
}

// A radius of half the diameter makes the square panel a circle. At a diameter of 100 the icon is
// 60 wide and the fallback text has size 50.
Button* IconButton(Object* parent, std::string_view name, const std::string& iconPath,
                   const std::string& fallbackText, Vec2 pos, float diameter, std::function<void()> onClick,
                   Color color) {
    Image* bg = Panel(parent, name, pos, {diameter, diameter}, color, diameter / 2);
    auto* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    if (onClick) b->onClick += std::move(onClick);
    float side = diameter * 0.6f;
    if (SpriteRef sprite = Art(iconPath))
        Picture(bg->gameObject(), "Icon", std::move(sprite), {0, 0}, {side, side});
    else
        Label(bg->gameObject(), "Icon", fallbackText, {0, 0}, {diameter, diameter}, diameter * 0.5f)->bold = true;
    return b;
}

InputField* TextField(Object* parent, std::string_view name, const std::string& placeholder, Vec2 pos, Vec2 size,
                      float fontSize) {
    Image* bg = Panel(parent, name, pos, size, Style::panelLight, Style::radius);
    auto* field = bg->gameObject()->AddComponent<InputField>();
    // Leaves one corner radius free on each side: a field 400 wide has 344 for its text. The typed
    // text and the placeholder share this rectangle and alignment, so typing starts where the
    // placeholder did.
    Vec2 inner{size.x - 2 * Style::radius, size.y};
    field->textComponent = Label(bg->gameObject(), "Text", "", {0, 0}, inner, fontSize, Style::text, Text::Align::Left);
    field->textComponent->wrap = false;
    field->placeholder =
        Label(bg->gameObject(), "Placeholder", placeholder, {0, 0}, inner, fontSize, Style::muted, Text::Align::Left);
    field->placeholder->wrap = false;
    return field;
}

Toggle* Switch(Object* parent, std::string_view name, Vec2 pos, float side, std::function<void(bool)> onChange) {
    Image* box = Panel(parent, name, pos, {side, side}, Style::panelLight, side / 4);
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    Vec2 markSize{side * 0.7f, side * 0.7f};
    if (SpriteRef sprite = art::Check())
        toggle->checkmark = Picture(box->gameObject(), "Check", std::move(sprite), {0, 0}, markSize);
    else
        toggle->checkmark = Panel(box->gameObject(), "Check", {0, 0}, markSize, Style::accent, side / 6);
    // A press on the mark has to reach the box, which carries the toggle.
    toggle->checkmark->raycastTarget = false;
    toggle->checkmark->gameObject()->SetActive(false);
    // Added before the caller's listener, and kept in the toggle's own event along with the
    // pointer it captures. The mark is looked up on each change, so a replaced checkmark is
    // followed.
    toggle->onValueChanged += [toggle](bool on) { toggle->checkmark->gameObject()->SetActive(on); };
    if (onChange) toggle->onValueChanged += std::move(onChange);
    return toggle;
}

// Skipping the listeners also skips the one from Switch that shows the mark, so the mark is set by
// hand here. Setting only the toggle's value would leave the two out of step.
void SetSwitch(Toggle* toggle, bool on) {
    toggle->SetIsOnWithoutNotify(on);
    if (toggle->checkmark) toggle->checkmark->gameObject()->SetActive(on);
}

engine::InputField* PasswordField(engine::Object* parent, const std::string& name, const std::string& placeholder,
                                  Vec2 pos, Vec2 size) {
    const float button = 180, gap = 20;
    engine::InputField* field =
        TextField(parent, name, placeholder, {pos.x - (button + gap) / 2, pos.y}, {size.x - button - gap, size.y});
    field->SetMasked(true);
    field->placeholder->shrinkToFit = true;
    engine::Button* show = TextButton(parent, name + "Show", "Show", {pos.x + (size.x - button) / 2, pos.y},
                                      {button, size.y}, nullptr, Style::panelLight, 36);
    engine::Text* label = ButtonLabel(show);
    label->color = Style::text;
    show->onClick += [field, label] {
        field->SetMasked(!field->masked());
        label->text = field->masked() ? "Show" : "Hide";
    };
    return field;
}

}  // namespace crossrace::scenes::ui
