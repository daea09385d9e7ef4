/*
 * Plays a scene by feeding positions, keys and text to the engine's input, and reads back what the
 * scene shows. Objects are looked up through Get, which records a test failure when there is none,
 * so its callers only have to handle null. Each action feeds its input first and then steps one
 * frame, so a test can check the result right after the call.
 */
#include "common/SceneDriver.h"

#include <gtest/gtest.h>

#include "platform/backend/AudioDriver.h"
#include "platform/ui/Text.h"

namespace testing_support {

engine::Object* SceneDriver::Get(std::string_view path) const {
    engine::Object* o = engine_.Find(path);
    // This failure is not fatal: the test carries on with the null.
    if (!o) ADD_FAILURE() << "no object \"" << path << "\"";
    return o;
}

bool SceneDriver::IsShown(std::string_view path) const {
    engine::Object* o = Get(path);
    return o && o->activeInHierarchy();
}

std::string SceneDriver::TextOf(std::string_view path) const {
    engine::Object* o = Get(path);
    if (!o) return {};
    if (auto* text = o->GetComponent<engine::Text>()) return text->text;
    if (engine::Object* label = o->Find("Label"))
        if (auto* text = label->GetComponent<engine::Text>()) return text->text;
    ADD_FAILURE() << "no text on \"" << path << "\"";
    return {};
}

void SceneDriver::Click(std::string_view path) {
    engine::Object* o = Get(path);
    if (!o) return;
    engine_.input().ClickAt(o->GetCanvasRect().Center());
    Frame();
}

void SceneDriver::Press(engine::Key key) {
    engine_.input().KeyDown(key);
    engine_.input().KeyUp(key);
    Frame();
}

void SceneDriver::Type(std::string_view fieldPath, const std::string& text) {
    engine::Object* o = Get(fieldPath);
    if (!o) return;
    // The order matters: the text has to arrive after the press on the field and before the press
    // outside. All of it goes in ahead of the single frame.
    engine_.input().PointerDown(o->GetCanvasRect().Center());
    engine_.input().PointerUp(o->GetCanvasRect().Center());
    engine_.input().TextTyped(text);
    // A press outside the field (at a canvas corner) ends its editing.
    engine_.input().PointerDown({1, 1});
    engine_.input().PointerUp({1, 1});
    Frame();
}

engine::HeadlessAudio& SceneDriver::Audio() const {
    auto* audio = dynamic_cast<engine::HeadlessAudio*>(&engine_.audio());
    if (!audio) ADD_FAILURE() << "the engine does not use the headless audio driver";
    return *audio;
}

}  // namespace testing_support
