/*
 * Feeds pointer and keyboard events into the engine's input and checks which button or text field
 * reacts. Events are handed to the input object and a frame is stepped before the outcome is read.
 * The button tests count clicks through counters owned by the test; the keyboard tests look at key
 * state and field text. The last test calls the field directly, without input events or frames.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {
struct Clicks : ::testing::Test {
    Engine engine;

    // The click handler keeps the counter's address, so the counter must outlive the button's last
    // click. Position and size are set before the Image and Button are added.
    Button* MakeButton(const std::string& name, Vec2 pos, Vec2 size, int* counter, Object* parent = nullptr) {
        auto* o = engine.CreateObject(name, parent);
        o->rect().anchoredPosition = pos;
        o->rect().sizeDelta = size;
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->onClick += [counter] { ++*counter; };
        return b;
    }
    // Canvas point of an object's centre.
    static Vec2 At(Button* b) { return b->gameObject()->GetCanvasRect().Center(); }
    // Steps one frame after the click, so the counters can be read as soon as this returns.
    void Click(Vec2 p) {
        engine.input().ClickAt(p);
        engine.Step(0.01);
    }
};
}  // namespace

// Both buttons share a centre and the one created later lies on top.
TEST_F(Clicks, TheButtonOnTopTakesTheClick) {
    int below = 0, above = 0;
    auto* under = MakeButton("under", {0, 0}, {400, 400}, &below);
    auto* over = MakeButton("over", {0, 0}, {100, 100}, &above);
    Click(At(over));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // The offset of 150 is inside the large button, which reaches 200 from its centre, and outside
    // the small one, which reaches 50.
    Click(At(under) + Vec2{150, 150});  // outside the small one
    EXPECT_EQ(below, 1);
}

// The same point is clicked twice, first with the top button not interactable and then with its
// object inactive. Only the second lets the click through to the button below.
TEST_F(Clicks, InactiveAndDisabledButtonsDoNothing) {
    int below = 0, above = 0;
    MakeButton("under", {0, 0}, {400, 400}, &below);
    auto* over = MakeButton("over", {0, 0}, {100, 100}, &above);
    over->interactable = false;
    Click(At(over));
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);  // a button that cannot be used still covers what is under it
    over->gameObject()->SetActive(false);
    Click(At(over));
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 1);  // an inactive one does not
}

// The face has an Image but no Button and covers the clicked centre, so the click has to travel up
// to its parent.
TEST_F(Clicks, ClickOnAChildPictureReachesTheButtonAbove) {
    int clicks = 0;
    auto* b = MakeButton("dice", {0, 0}, {200, 200}, &clicks);
    auto* face = engine.CreateObject("face", b->gameObject());
    face->rect().sizeDelta = {100, 100};
    face->AddComponent<Image>();
    Click(At(b));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Clicks, PressAndReleaseMustBeOnTheSameButton) {
    int a = 0, b = 0;
    auto* left = MakeButton("left", {-200, 0}, {100, 100}, &a);
    auto* right = MakeButton("right", {200, 0}, {100, 100}, &b);
    engine.input().PointerDown(At(left));
    engine.input().PointerUp(At(right));
    engine.Step(0.01);
    // The sum is zero only if neither button counted a click, so one check covers both.
    EXPECT_EQ(a + b, 0);
}

TEST_F(Clicks, AHeldButtonLooksPressedOnlyWhileThePointerIsOnIt) {
    int clicks = 0;
    auto* b = MakeButton("b", {0, 0}, {100, 100}, &clicks);
    engine.input().PointerDown(At(b));
    engine.Step(0.01);
    EXPECT_EQ(b->state(), Button::State::Pressed);
    // The button reaches 50 from its centre, so 300 to the side is well off it, with the pointer
    // still held down.
    engine.input().PointerMove(At(b) + Vec2{300, 0});
    engine.Step(0.01);
    EXPECT_EQ(b->state(), Button::State::Normal);
    engine.input().PointerMove(At(b));
    engine.Step(0.01);
    EXPECT_EQ(b->state(), Button::State::Pressed);
    engine.input().PointerUp(At(b));
    engine.Step(0.01);
    // Leaving the button and coming back before the release does not cancel the click.
    EXPECT_EQ(clicks, 1);
}

TEST(Keyboard, KeysAreReportedForOneFrameUnlessAFieldHasFocus) {
    Engine engine;
    auto* o = engine.CreateObject("name");
    o->rect().sizeDelta = {400, 80};
    o->AddComponent<Image>();
    auto* field = o->AddComponent<InputField>();
    std::string ended;
    field->onEndEdit += [&](const std::string& t) { ended = t; };

    // The key shows as down in the frame stepped next and is gone one frame later, without a
    // key-up event.
    engine.input().KeyDown(Key::Space);
    engine.Step(0.01);
    EXPECT_TRUE(engine.input().GetKeyDown(Key::Space));
    engine.Step(0.01);
    EXPECT_FALSE(engine.input().GetKeyDown(Key::Space));

    // Click, text and key are all queued before one step. They take effect in order: the click
    // gives the field focus, so the Num1 press that follows is not reported as a game key.
    engine.input().ClickAt(o->GetCanvasRect().Center());
    engine.input().TextTyped("Ana 1");
    engine.input().KeyDown(Key::Num1);
    engine.Step(0.01);
    EXPECT_TRUE(field->isFocused());
    EXPECT_FALSE(engine.input().GetKeyDown(Key::Num1));
    // Backspace removes the "1" and Return ends the edit, which reports the text and drops the
    // focus. The trailing space of "Ana " is kept.
    engine.input().KeyDown(Key::Backspace);
    engine.input().KeyDown(Key::Return);
    engine.Step(0.01);
    EXPECT_EQ(field->text(), "Ana ");
    EXPECT_EQ(ended, "Ana ");
    EXPECT_FALSE(field->isFocused());
}

TEST(Keyboard, CharacterLimitCountsCharactersNotBytes) {
    Engine engine;
    auto* field = engine.CreateObject("f")->AddComponent<InputField>();
    field->characterLimit = 3;
    field->Focus();
    // The first three letters take two bytes each in UTF-8, so the text kept is 3 characters but 6
    // bytes. The x would be the fourth and is dropped.
    field->TypeText("éüöx");
    EXPECT_EQ(field->text(), "éüö");
    // Removes both bytes of the last letter; taking one would leave broken UTF-8.
    field->Backspace();
    EXPECT_EQ(field->text(), "éü");
}
