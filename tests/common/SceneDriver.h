#pragma once

#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace engine {
class HeadlessAudio;
}

namespace testing_support {

// Plays a scene the way a player would: clicks at the centre of what is on
// the screen, keys and typing, one frame of the virtual clock per action.
// Objects are named by a path of names (see engine::Object::Find).
class SceneDriver {
public:
    explicit SceneDriver(engine::Engine& engine) : engine_(engine) {}

    static constexpr double kFrame = 1.0 / 60.0;

    // The object, or nullptr (and a test failure) when there is none.
    engine::Object* Get(std::string_view path) const;
    template <class T>
    T* Get(std::string_view path) const {
        engine::Object* o = Get(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Active, with every parent active.
    bool IsShown(std::string_view path) const;
    // The text of the label at the path, or of its child "Label" (buttons).
    std::string TextOf(std::string_view path) const;

    void Frame(double dt = kFrame) { engine_.Step(dt); }
    void Click(std::string_view path);
    void Press(engine::Key key);
    // Clicks into a text field, types, and clicks into nothing to end the editing.
    void Type(std::string_view fieldPath, const std::string& text);

    engine::HeadlessAudio& Audio() const;

private:
    engine::Engine& engine_;
};

}  // namespace testing_support
