/*
 * Feeds hand-built SDL events to an EventInput and checks what reaches the engine's input, buttons
 * and text fields. The fixture holds both halves and turns canvas points into window positions, so
 * a test can aim at a button by its layout. Tests that use the engine send their events, run
 * engine.Step and then read the result; press and release often share one step on purpose. The
 * mapping table and the quit test need no step, as they read what EventInput returns.
 */
#include <gtest/gtest.h>

#include "platform/clipboard/Clipboard.h"
#include "platform/core/Engine.h"
#include "platform/sdl/EventInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

using namespace engine;
using engine::sdl::EventInput;

namespace {
// A square window on a high-DPI screen (two pixels per window unit), so the
// canvas has bars left and right.
struct SdlEvents : ::testing::Test {
    // The 1080 x 1920 canvas is fitted by height: 2000 / 1920 gives about 1.04 pixels a canvas
    // unit, so it is 1125 pixels wide. Each bar is then about 437 pixels, or 219 window units.
    static constexpr int kWindow = 1000, kPixels = 2000;
    Engine engine;
    EventInput events;

    // Window positions are converted with these sizes, so they are set before the first event goes
    // in.
    void SetUp() override { events.SetSizes(kWindow, kWindow, kPixels, kPixels); }

    // A button made later lies over the ones made before it, and the click tests rely on that
    // order.
    Button* MakeButton(const std::string& name, Vec2 pos, Vec2 size, int* clicks) {
        Object* o = engine.CreateObject(name);
        o->rect().anchoredPosition = pos;
        o->rect().sizeDelta = size;
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // The handler keeps the pointer, so the counter must outlive the last step that can fire a
        // click.
        b->onClick += [clicks] { ++*clicks; };
        return b;
    }
    // Where a canvas point shows, in window units.
    static Vec2 WindowPoint(Vec2 canvas) {
        // The canvas middle (540, 960) lands on about pixel (1000, 1000).
        Vec2 px = sdl::Letterbox::Fit(kPixels, kPixels).ToOutput(canvas);
        // Multiplying first keeps this in floats: kWindow / kPixels alone is an integer division
        // and gives 0. Pixel 1000 becomes window unit 500.
        return {px.x * kWindow / kPixels, px.y * kWindow / kPixels};
    }
    static Vec2 WindowPoint(Button* b) { return WindowPoint(b->gameObject()->GetCanvasRect().Center()); }

    void Send(const SDL_Event& e) { events.Handle(e, engine.input()); }
    // SDL_TOUCH_MOUSEID as which marks a mouse event that SDL made from a touch. The casts drop
    // the fraction, up to one window unit, so targets need a little margin.
    void Mouse(Uint32 type, Vec2 window, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = static_cast<Sint32>(window.x);
            e.motion.y = static_cast<Sint32>(window.y);
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(window.x);
            e.button.y = static_cast<Sint32>(window.y);
        }
        Send(e);
    }
    // Press and release both arrive before the one step, so a click that starts and ends within a
    // frame has to count.
    void Click(Vec2 window) {
        Mouse(SDL_MOUSEMOTION, window);
        Mouse(SDL_MOUSEBUTTONDOWN, window);
        Mouse(SDL_MOUSEBUTTONUP, window);
        engine.Step(0.01);
    }
    // SDL gives touch positions as shares of the window from 0 to 1, not in window units: 270
    // becomes 0.27.
    void Finger(Uint32 type, SDL_FingerID id, Vec2 window) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = window.x / kWindow;
        e.tfinger.y = window.y / kWindow;
        Send(e);
    }
    // With repeat set this is the further SDL_KEYDOWN that SDL sends while a key is held.
    void Key(SDL_Keycode code, Uint32 type = SDL_KEYDOWN, bool repeat = false, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        Send(e);
    }
};
}  // namespace

TEST(Letterbox, MapsAWindowPixelToTheCanvasPointItShows) {
    struct Case {
        const char* name;
        int windowW, windowH, outW, outH;
        Vec2 window;
        bool onCanvas;
        Vec2 canvas;
        // Rows that leave this out get the upright canvas.
        Vec2 canvasSize = engine::kCanvasSize;
    };
    // Window y runs down and canvas y runs up. High DPI: window (54, 96) is pixel (108, 192), so
    // canvas y is 1920 - 192 = 1728. Wide window: the scale is 1080 / 1920 = 0.5625 and the bar
    // 656 pixels, so x 960 gives (960 - 656) / 0.5625 = 540.4.
    const Case cases[] = {
        {"exact fit, top left", 540, 960, 540, 960, {0, 0}, true, {0, 1920}},
        {"exact fit, middle", 540, 960, 540, 960, {270, 480}, true, {540, 960}},
        {"high DPI", 540, 960, 1080, 1920, {54, 96}, true, {108, 1728}},
        {"wide window, canvas corner", 1920, 1080, 1920, 1080, {656, 1080}, true, {0, 0}},
        {"wide window, middle", 1920, 1080, 1920, 1080, {960, 540}, true, {540.4f, 960}},
        {"wide window, in the bar", 1920, 1080, 1920, 1080, {100, 540}, false, {}},
        {"tall window, in the bar", 1000, 3000, 1000, 3000, {500, 100}, false, {}},
        {"tall window, bottom of the canvas", 1000, 3000, 1000, 3000, {500, 2388}, true, {540, 0}},
        // A scene laid out wide fills a wide window; its canvas is 1920 x 1080.
        {"wide canvas, top left", 1920, 1080, 1920, 1080, {0, 0}, true, {0, 1080}, {1920, 1080}},
        {"wide canvas, right part", 960, 540, 1920, 1080, {720, 135}, true, {1440, 810}, {1920, 1080}},
        {"wide canvas in a tall window, in the bar", 1080, 1920, 1080, 1920, {540, 100}, false, {}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventInput input;
        input.SetSizes(c.windowW, c.windowH, c.outW, c.outH, c.canvasSize);
        Vec2 p = input.WindowToCanvas(c.window.x, c.window.y);
        // A point in a bar must give the exact marker, not the nearest canvas edge, or a click
        // there could hit something.
        if (!c.onCanvas) {
            EXPECT_EQ(p, sdl::kNowhere);
            continue;
        }
        // Bars and scales seldom fall on whole pixels, so a mapped point may be off by about a
        // canvas unit.
        EXPECT_NEAR(p.x, c.canvas.x, 1.5f);
        EXPECT_NEAR(p.y, c.canvas.y, 1.5f);
    }
}

TEST_F(SdlEvents, AMouseClickReachesTheButtonDrawnOnTopAtThatWindowPoint) {
    int under = 0, over = 0;
    Button* big = MakeButton("under", {0, 0}, {1080, 1920}, &under);
    Button* small = MakeButton("over", {200, 300}, {200, 200}, &over);
    Click(WindowPoint(small));
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // The small button covers canvas x 640 to 840 and y 1160 to 1360, so this point touches only
    // the large one.
    Click(WindowPoint(Vec2{100, 100}));
    EXPECT_EQ(under, 1);
    // The bars belong to no object, even one as large as the canvas.
    Click({WindowPoint(big).x - 400, WindowPoint(big).y});
    // The window x was 500 - 400 = 100, inside the left bar, which ends near 219.
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);
}

// The two kinds of "off" differ: a non-interactable button swallows the click, an inactive object
// lets it through.
TEST_F(SdlEvents, InactiveAndNonInteractableButtonsTakeNoClick) {
    int under = 0, over = 0;
    MakeButton("under", {0, 0}, {800, 800}, &under);
    Button* small = MakeButton("over", {0, 0}, {200, 200}, &over);
    Vec2 at = WindowPoint(small);
    small->interactable = false;
    Click(at);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(under, 0);  // it still covers the one below
    small->gameObject()->SetActive(false);
    Click(at);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(under, 1);
}

TEST_F(SdlEvents, OneFingerAtATimeActsAsThePointerAndTouchesAreNotCountedTwice) {
    int under = 0, over = 0;
    // The two buttons do not overlap, so the counters tell which finger was heard.
    Button* big = MakeButton("under", {0, -500}, {600, 600}, &under);
    Button* small = MakeButton("over", {0, 500}, {300, 300}, &over);
    Finger(SDL_FINGERDOWN, 7, WindowPoint(small));
    Mouse(SDL_MOUSEBUTTONDOWN, WindowPoint(small), SDL_TOUCH_MOUSEID);  // SDL's copy of the touch
    Finger(SDL_FINGERDOWN, 8, WindowPoint(big));                        // a second finger
    Finger(SDL_FINGERUP, 8, WindowPoint(big));
    // Finger 8 has come and gone by now; its release must not have ended the press that finger 7
    // holds.
    Finger(SDL_FINGERUP, 7, WindowPoint(small));
    Mouse(SDL_MOUSEBUTTONUP, WindowPoint(small), SDL_TOUCH_MOUSEID);
    engine.Step(0.01);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // Once the first finger is up, the next one is the pointer.
    Finger(SDL_FINGERDOWN, 8, WindowPoint(big));
    Finger(SDL_FINGERUP, 8, WindowPoint(big));
    engine.Step(0.01);
    EXPECT_EQ(under, 1);
}

TEST_F(SdlEvents, KeysMapToTheGameKeysAndAHeldKeyIsOnePress) {
    // Inside the fixture a bare Key is its method, so the type is written engine::Key. In
    // Key::Space the lookup before :: skips functions and finds the enum.
    const std::pair<SDL_Keycode, engine::Key> mapped[] = {
        {SDLK_SPACE, Key::Space},
        {SDLK_RETURN, Key::Return},
        {SDLK_KP_ENTER, Key::Return},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_BACKSPACE, Key::Backspace},
        {SDLK_TAB, Key::Tab},
        {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},
        {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},
        {SDLK_1, Key::Num1},
        {SDLK_6, Key::Num6},
    };
    for (auto [code, key] : mapped) EXPECT_EQ(EventInput::KeyOf(code), key) << SDL_GetKeyName(code);
    // Keys the game has no use for give an empty result.
    EXPECT_FALSE(EventInput::KeyOf(SDLK_7));
    EXPECT_FALSE(EventInput::KeyOf(SDLK_a));

    Key(SDLK_SPACE);
    engine.Step(0.01);
    EXPECT_TRUE(engine.input().GetKeyDown(Key::Space));
    // A repeat keeps the key held but is no new press: GetKeyDown turns false while GetKey stays
    // true.
    Key(SDLK_SPACE, SDL_KEYDOWN, true);
    engine.Step(0.01);
    EXPECT_FALSE(engine.input().GetKeyDown(Key::Space));
    EXPECT_TRUE(engine.input().GetKey(Key::Space));
    Key(SDLK_SPACE, SDL_KEYUP);
    engine.Step(0.01);
    EXPECT_FALSE(engine.input().GetKey(Key::Space));
}

TEST_F(SdlEvents, TypedTextReachesTheFocusedFieldAndAHeldBackspaceKeepsErasing) {
    Object* o = engine.CreateObject("field");
    o->rect().sizeDelta = {600, 120};
    o->AddComponent<Image>();
    auto* field = o->AddComponent<InputField>();
    Click(WindowPoint(o->GetCanvasRect().Center()));
    ASSERT_TRUE(field->isFocused());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // SDL's text buffer has a fixed size; SDL_strlcpy cuts to fit and still ends the string.
    SDL_strlcpy(typed.text.text, "héllo", sizeof typed.text.text);
    Send(typed);
    engine.Step(0.01);
    EXPECT_EQ(field->text(), "héllo");
    // The press and both repeats arrive before one step, so they must be counted, not merged into
    // "backspace is down": o, l and l go.
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE, SDL_KEYDOWN, true);
    Key(SDLK_BACKSPACE, SDL_KEYDOWN, true);
    engine.Step(0.01);
    EXPECT_EQ(field->text(), "hé");
}

// A code copied in one window is pasted into the other's field: what the
// field would not take when typed (the line break, past its limit) stays out.
TEST_F(SdlEvents, CtrlVPastesTheClipboardIntoTheFocusedFieldOnly) {
    engine::Clipboard::Current().SetText("037694\n99");
    Key(SDLK_v, SDL_KEYDOWN, false, KMOD_LCTRL);  // nothing focused: nothing to do
    engine.Step(0.01);
    Object* o = engine.CreateObject("field");
    o->rect().sizeDelta = {600, 120};
    o->AddComponent<Image>();
    auto* field = o->AddComponent<InputField>();
    // Just the six digits before the line break fit.
    field->characterLimit = 6;
    Click(WindowPoint(o->GetCanvasRect().Center()));
    ASSERT_TRUE(field->isFocused());
    Key(SDLK_v);  // without Ctrl it is only typing, which comes as text
    engine.Step(0.01);
    // Empty also shows that the paste sent before the field existed was not kept for it.
    EXPECT_EQ(field->text(), "");
    // SDL has a separate bit for each Ctrl key, so the right one is tried as well.
    Key(SDLK_v, SDL_KEYDOWN, false, KMOD_RCTRL);
    engine.Step(0.01);
    EXPECT_EQ(field->text(), "037694");
}

TEST_F(SdlEvents, APointerThatLeavesTheWindowHoversNothing) {
    int clicks = 0;
    Button* b = MakeButton("button", {0, 0}, {300, 300}, &clicks);
    Mouse(SDL_MOUSEMOTION, WindowPoint(b));
    engine.Step(0.01);
    EXPECT_EQ(b->state(), Button::State::Hover);
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    // A leave event carries no position, so the last known pointer has to be dropped on the event
    // alone.
    Send(leave);
    engine.Step(0.01);
    EXPECT_EQ(b->state(), Button::State::Normal);
}

TEST_F(SdlEvents, LosingTheFocusOrLiftingAFingerLeavesNoButtonPressedOrLit) {
    int clicks = 0;
    Button* b = MakeButton("button", {0, 0}, {300, 300}, &clicks);
    Mouse(SDL_MOUSEBUTTONDOWN, WindowPoint(b));
    engine.Step(0.01);
    ASSERT_EQ(b->state(), Button::State::Pressed);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No button-up event comes before this, so losing the focus itself must end the press, and
    // without a click.
    Send(lost);
    engine.Step(0.01);
    // Only Pressed is ruled out: the mouse may still lie over the button.
    EXPECT_NE(b->state(), Button::State::Pressed);
    EXPECT_EQ(clicks, 0);

    Finger(SDL_FINGERDOWN, 3, WindowPoint(b));
    Finger(SDL_FINGERUP, 3, WindowPoint(b));
    engine.Step(0.01);
    EXPECT_EQ(clicks, 1);
    // A lifted finger points nowhere, unlike a mouse, which goes on hovering after its release.
    EXPECT_EQ(b->state(), Button::State::Normal);
}

TEST_F(SdlEvents, ClosingTheWindowAsksToQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The result is the request to quit. Send drops it, so Handle is called directly.
    EXPECT_TRUE(events.Handle(quit, engine.input()));
    SDL_Event other{};
    other.type = SDL_KEYMAPCHANGED;
    EXPECT_FALSE(events.Handle(other, engine.input()));
}
