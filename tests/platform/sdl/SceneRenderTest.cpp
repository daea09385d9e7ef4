// Every registered scene, drawn: a scene whose picture is one flat colour has
// lost its drawing somewhere. Scenes join as they are registered.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "common/LogCapture.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/Offscreen.h"
#include "scenes/SceneNames.h"

namespace {

// The parameter list is built before any test body runs, so the scenes have to be registered here
// too; registering them only in the test would leave the list without them.
std::vector<std::string> AllScenes() {
    crossrace::scenes::RegisterAllScenes();
    return engine::Engine::SceneNames();
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so anything else in
// a scene name becomes an underscore. Two scenes that differ only in such characters would get the
// same test name, which GoogleTest refuses.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    // The cast matters: isalnum is undefined for a negative char.
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Looks at every third pixel in both directions and stops at the second colour, so the result is 0
// for an empty surface, 1 for a flat picture and otherwise 2, not a full count. Alpha is ignored.
int Colours(const engine::sdl::Offscreen& screen) {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < screen.surface()->h; y += 3)
        for (int x = 0; x < screen.surface()->w; x += 3) {
            SDL_Color c = screen.Pixel(x, y);
            seen.insert({c.r, c.g, c.b});
            if (seen.size() > 1) return static_cast<int>(seen.size());
        }
    return static_cast<int>(seen.size());
}

struct EveryScene : testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(EveryScene, DrawsAPictureThatIsNotBlank) {
    testing_support::LogCapture log;
    crossrace::scenes::RegisterAllScenes();
    const std::string& name = GetParam();
    engine::Engine engine;
    engine::room::RoomClient::Instance().AttachTo(engine);
    engine.LoadSceneNow(crossrace::scenes::kStart);
    if (name != crossrace::scenes::kStart) engine.LoadSceneNow(name);
    // The start scene may hand over to another scene in this half second. What is drawn, and named
    // in the failure message, is whichever scene is active afterwards.
    engine.Advance(0.5);
    if (engine.ActiveSceneName() == crossrace::scenes::kStart)
        GTEST_SKIP()
            << "the start scene only makes the managers and moves on; there is no scene to move on to yet";

    engine::sdl::Offscreen screen(540, 960);
    ASSERT_TRUE(screen.ok()) << screen.error();
    screen.Draw(engine);
    if (const char* dir = std::getenv("CROSSRACE_TEST_PICTURES"); dir && *dir)
        screen.SavePng(std::string(dir) + "/scene-" + TestName({name, 0}) + ".png");
    EXPECT_GT(Colours(screen), 1) << "scene \"" << engine.ActiveSceneName() << "\" draws nothing";
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryScene, testing::ValuesIn(AllScenes()), TestName);
