#include "scenes/Ui.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace crossrace::scenes::ui {

using namespace engine;

Object* Node(Object* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object* o = Engine::Current().CreateObject(name, parent);
    o->rect().anchoredPosition = pos;
    o->rect().sizeDelta = size;
    return o;
}

Object* FullScreen(Object* parent, const std::string& name) {
    Object* o = Engine::Current().CreateObject(name, parent);
    o->rect().Stretch();
    return o;
}

Image* Panel(Object* parent, const std::string& name, Vec2 pos, Vec2 size, Color color, float radius,
             SpriteRef sprite) {
    Object* o = Node(parent, name, pos, size);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = radius;
    if (sprite) {
        img->sprite = std::move(sprite);
        img->type = Image::Type::Sliced;
    }
    return img;
}

Image* Picture(Object* parent, const std::string& name, SpriteRef sprite, Vec2 pos, Vec2 size) {
    Object* o = Node(parent, name, pos, size);
    auto* img = o->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->preserveAspect = true;
    img->raycastTarget = false;
    return img;
}

Text* Label(Object* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
            Color color, Text::Align align) {
    Object* o = Node(parent, name, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    return t;
}

Button* TextButton(Object* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                   std::function<void()> onClick, Color color, float fontSize) {
    Image* bg = Panel(parent, name, pos, size, color, size.y / 2);
    auto* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    if (onClick) b->onClick += std::move(onClick);
    Text* t = Label(bg->gameObject(), "Label", label, {0, 0}, size, fontSize, Style::background);
    t->bold = true;
    t->gameObject()->rect().Stretch();
    return b;
}

Text* ButtonLabel(Button* button) {
    Object* label = button->gameObject()->Find("Label");
    return label ? label->GetComponent<Text>() : nullptr;
}

}  // namespace crossrace::scenes::ui
