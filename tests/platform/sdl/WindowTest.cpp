// The window draws a frame only when its picture changes, and a still frame
// waits for input or for what is due instead of drawing the same again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/LogCapture.h"
#include "platform/core/Engine.h"
#include "platform/sdl/WindowBackend.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {
struct Window : ::testing::Test {
    testing_support::LogCapture log;
    std::unique_ptr<Engine> engine;
    sdl::WindowBackend* window = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        // SDL's stand-in display: windows and renderers that show nothing.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        auto backend = sdl::WindowBackend::Open("test", 270, 480, error);
        if (!backend) GTEST_SKIP() << "no dummy display: " << error;
        window = backend.get();
        engine = std::make_unique<Engine>();
        engine->SetBackend(std::move(backend));
        Object* o = engine->CreateObject("label");
        o->rect().sizeDelta = {600, 200};
        label = o->AddComponent<Text>();
        label->text = "still";
    }
    void TearDown() override {
        engine.reset();
        unsetenv("SDL_VIDEODRIVER");
    }
    std::uint64_t Presented(int frames) {
        std::uint64_t before = window->framesPresented();
        for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60);
        return window->framesPresented() - before;
    }
};
}  // namespace

TEST_F(Window, AStillPictureIsDrawnOnceAndAChangeOnceMore) {
    EXPECT_EQ(Presented(5), 1u);
    EXPECT_DOUBLE_EQ(window->lastWait(), sdl::WindowBackend::kLongestWait) << "nothing due: the longest wait";
    label->text = "changed";
    EXPECT_EQ(Presented(5), 1u);
    label->color = Color(1, 0, 0, 1);
    EXPECT_EQ(Presented(1), 1u);
    label->gameObject()->rect().anchoredPosition = {10, 0};
    EXPECT_EQ(Presented(1), 1u);
    EXPECT_EQ(Presented(3), 0u);
}

TEST_F(Window, SomethingDueCutsTheWaitShortAndAnAnimationIsDrawnAtItsRate) {
    Presented(1);
    engine->CreateObject("timer")->AddComponent<Component>()->Invoke("soon", 0.05, [] {});
    Presented(2);
    // Due 0.05 s after it was set, less the two frames since.
    EXPECT_GT(window->lastWait(), 0.01);
    EXPECT_LE(window->lastWait(), 0.05 - 1.0 / 60 + 1e-9);

    Object* box = engine->CreateObject("box");
    box->rect().sizeDelta = {100, 100};
    box->AddComponent<Image>()->color = Color(0, 1, 0, 1);
    tween::AnchorPos(box, {300, 0}, 1.0);
    // Its first frames at once, then at the animation's rate: every other frame of 60 Hz.
    EXPECT_EQ(Presented(sdl::WindowBackend::kRunIn + 1), std::uint64_t(sdl::WindowBackend::kRunIn + 1));
    EXPECT_EQ(Presented(10), 5u);
    // A change after a still moment is drawn at once.
    Presented(90);
    label->text = "changed again";
    EXPECT_EQ(Presented(1), 1u);
}

// Uncovered, the window has lost its picture: the same frame is drawn again.
TEST_F(Window, AnExposedWindowIsDrawnAgain) {
    Presented(3);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(window->window());
    SDL_PushEvent(&e);
    EXPECT_EQ(Presented(2), 1u);
    EXPECT_EQ(Presented(2), 0u);
}
