/*
 * Turns queued pointer, key and text events into widget clicks, hover and pressed looks, text
 * editing and key state. The input calls only append to queue_; Dispatch handles the events in
 * order, finding the object under the pointer with HitTest and the widget in charge of it with
 * HandlerFor. pressed_, hovered_ and focused_ carry the interaction from one event to the next.
 * They are plain pointers that own nothing, so Forget must be called before a component goes away.
 * BeginFrame has to run before Dispatch, since it clears the key presses that Dispatch records.
 */
#include "platform/input/Input.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace engine {

// Pointer events carry Key::Space only to fill the field; Dispatch doesn't read the key for them.
void Input::PointerDown(Vec2 p) { queue_.push_back({Event::Kind::Down, p, Key::Space, {}}); }
void Input::PointerUp(Vec2 p) { queue_.push_back({Event::Kind::Up, p, Key::Space, {}}); }
void Input::PointerMove(Vec2 p) { queue_.push_back({Event::Kind::Move, p, Key::Space, {}}); }
void Input::KeyDown(Key k) { queue_.push_back({Event::Kind::KeyDown, {}, k, {}}); }
void Input::KeyUp(Key k) { queue_.push_back({Event::Kind::KeyUp, {}, k, {}}); }
void Input::TextTyped(const std::string& t) { queue_.push_back({Event::Kind::Text, {}, Key::Space, t}); }

// Drops the presses of the frame before, so GetKeyDown reports a press for one frame. held_ stays
// until the key is released.
void Input::BeginFrame() {
    if (!down_.empty()) down_.clear();
}

namespace {
// One enabled Image or Text with raycastTarget set is enough. An object without either lets the
// pointer through to what lies behind it.
bool TakesPointer(const Object& o) {
    for (auto& c : o.components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(c.get()); img && img->raycastTarget) return true;
        if (auto* txt = dynamic_cast<Text*>(c.get()); txt && txt->raycastTarget) return true;
    }
    return false;
}

// Depth first, last child first: the first hit is the one drawn on top.
Object* HitIn(Object& o, Vec2 p) {
    // An inactive object hides its whole subtree from the pointer.
    if (!o.activeSelf() || o.IsDestroyed()) return nullptr;
    for (int i = o.ChildCount() - 1; i >= 0; --i)
        if (Object* hit = HitIn(*o.GetChild(i), p)) return hit;
    // Tested after the children and only for the object itself, so a child reaching outside its
    // parent's rectangle can still be hit.
    if (TakesPointer(o) && o.GetCanvasRect().Contains(p)) return &o;
    return nullptr;
}

// The widget that handles a pointer on this object: the nearest one on it or
// its parents. A widget that cannot be used still catches the pointer.
Component* HandlerFor(Object* hit) {
    for (Object* o = hit; o; o = o->parent()) {
        if (auto* b = o->GetComponent<Button>()) return b;
        if (auto* t = o->GetComponent<Toggle>()) return t;
        if (auto* f = o->GetComponent<InputField>()) return f;
    }
    return nullptr;
}
}  // namespace

Object* Input::HitTest(Engine& engine, Vec2 p) {
    const auto& roots = engine.roots();
    // Later roots are drawn on top, so they are asked first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (Object* hit = HitIn(**it, p)) return hit;
    return nullptr;
}

// Only buttons have a hover state: over a toggle, a text field or nothing, b is null and the
// previous button loses its look.
void Input::SetHover(Object* target) {
    Button* b = nullptr;
    if (Component* h = HandlerFor(target)) b = dynamic_cast<Button*>(h);
    if (b == hovered_) return;
    if (hovered_) hovered_->hovered_ = false;
    hovered_ = b;
    if (hovered_) hovered_->hovered_ = true;
}

// The old field ends its editing before the new one starts. A field that isn't interactable takes
// no focus, but the old one has lost it by then.
void Input::Focus(InputField* field) {
    if (focused_ == field) return;
    InputField* old = focused_;
    // Cleared before EndEdit, so focused() already reports no field while that runs.
    focused_ = nullptr;
    if (old) old->EndEdit();
    if (field && field->IsInteractable()) {
        field->Focus();
        focused_ = field;
    }
}

void Input::Dispatch(Engine& engine) {
    if (queue_.empty()) return;  // most frames
    // The queue is emptied before any handler runs, so an event queued by a handler waits for the
    // next Dispatch and doesn't disturb this loop.
    auto events = std::move(queue_);
    queue_.clear();
    for (auto& e : events) {
        switch (e.kind) {
            case Event::Kind::Move: {
                pointer_ = e.pos;
                Object* hit = HitTest(engine, e.pos);
                // Must come before the pressed look is updated, which reads hovered_.
                SetHover(hit);
                // A held button looks pressed only while the pointer is on it.
                if (auto* b = dynamic_cast<Button*>(pressed_)) b->pressed_ = b->IsInteractable() && hovered_ == b;
                break;
            }
            case Event::Kind::Down: {
                pointer_ = e.pos;
                Object* hit = HitTest(engine, e.pos);
                SetHover(hit);
                pressed_ = HandlerFor(hit);
                if (auto* b = dynamic_cast<Button*>(pressed_)) b->pressed_ = b->IsInteractable();
                // Pressing anywhere but the focused field ends its editing.
                auto* field = dynamic_cast<InputField*>(pressed_);
                // `field` is null when the press landed on anything but a text field, which takes
                // the focus away. Pressing the focused field again changes nothing.
                Focus(field);
                break;
            }
            case Event::Kind::Up: {
                pointer_ = e.pos;
                Component* handler = HandlerFor(HitTest(engine, e.pos));
                Component* pressed = pressed_;
                // Cleared before Click, so the press is over by the time the click's own code
                // runs.
                pressed_ = nullptr;
                if (auto* b = dynamic_cast<Button*>(pressed)) b->pressed_ = false;
                // A click needs press and release on the same widget; dragging off and letting go
                // elsewhere does nothing. Text fields get no click, as they took the focus on the
                // press.
                if (!handler || handler != pressed) break;
                if (auto* b = dynamic_cast<Button*>(handler))
                    b->Click();
                else if (auto* t = dynamic_cast<Toggle*>(handler))
                    t->Click();
                break;
            }
            case Event::Kind::KeyDown:
                // A field that was disabled or hidden while focused loses the keyboard here, and
                // the key then counts as an ordinary press.
                if (focused_ && !focused_->isActiveAndEnabled()) focused_ = nullptr;
                if (focused_) {
                    // Kept in a local because Focus(nullptr) clears focused_ before Submit is
                    // called. Return thus ends the editing first and submits second; Escape and
                    // Tab only end it.
                    InputField* field = focused_;
                    if (e.key == Key::Backspace) field->Backspace();
                    if (e.key == Key::Return || e.key == Key::Escape || e.key == Key::Tab) Focus(nullptr);
                    if (e.key == Key::Return) field->Submit();
                    // Leaves before down_ and held_ are touched, so keys typed into a field stay
                    // unseen by GetKeyDown and GetKey.
                    break;
                }
                down_.insert(e.key);
                held_.insert(e.key);
                break;
            case Event::Kind::KeyUp:
                // Done even while a field has the focus, so a key pressed before the field was
                // focused doesn't stay held.
                held_.erase(e.key);
                break;
            case Event::Kind::Text:
                if (focused_) focused_->TypeText(e.text);
                break;
        }
    }
}

// Only lets go of the pointers: EndEdit isn't called and the widget's own flags stay as they are.
void Input::Forget(const Component* c) {
    if (pressed_ == c) pressed_ = nullptr;
    if (hovered_ == c) hovered_ = nullptr;
    if (focused_ == c) focused_ = nullptr;
}

}  // namespace engine
