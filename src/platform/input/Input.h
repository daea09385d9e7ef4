#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

class Component;
class Engine;
class Object;
class Button;
class Toggle;
class InputField;

enum class Key { Space, Return, Escape, Backspace, Tab, Left, Right, Up, Down, Num1, Num2, Num3, Num4, Num5, Num6, H, F1 };

// Pointer, touch and keyboard input. Backends (or tests) queue raw events in
// canvas units (1080 x 1920, y up); Dispatch turns them into clicks on the
// topmost widget under the pointer, in draw order.
class Input {
public:
    // Queued by a backend or a test, handled in the next frame's input step.
    void PointerDown(Vec2 canvasPos);
    void PointerUp(Vec2 canvasPos);
    void PointerMove(Vec2 canvasPos);
    void KeyDown(Key key);
    void KeyUp(Key key);
    void TextTyped(const std::string& utf8);
    // A press and release at one spot.
    void ClickAt(Vec2 canvasPos) {
        PointerDown(canvasPos);
        PointerUp(canvasPos);
    }

    // Read by components during the frame. Keys typed into a focused text
    // field are not reported.
    bool GetKeyDown(Key key) const { return down_.count(key) != 0; }
    bool AnyKeyDown() const { return !down_.empty(); }
    bool GetKey(Key key) const { return held_.count(key) != 0; }
    Vec2 pointerPosition() const { return pointer_; }
    InputField* focused() const { return focused_; }
    // Gives the keyboard to a field (a scene that opens on one), or to none.
    void Focus(InputField* field);

    // The object a pointer at this spot would hit: the topmost active object
    // with a picture that takes pointer input.
    static Object* HitTest(Engine& engine, Vec2 canvasPos);

    bool HasQueued() const { return !queue_.empty(); }

    // Engine calls.
    void BeginFrame();
    void Dispatch(Engine& engine);
    void Forget(const Component* component);
    // Whether it holds a widget that Forget could let go of.
    bool HoldsAny() const { return pressed_ || hovered_ || focused_; }

private:
    struct Event {
        enum class Kind { Down, Up, Move, KeyDown, KeyUp, Text } kind;
        Vec2 pos;
        Key key = Key::Space;
        std::string text;
    };
    void SetHover(Object* target);

    std::vector<Event> queue_;
    std::set<Key> down_;
    std::set<Key> held_;
    Vec2 pointer_;
    Component* pressed_ = nullptr;   // the widget the pointer went down on
    Button* hovered_ = nullptr;
    InputField* focused_ = nullptr;
};

}  // namespace engine
