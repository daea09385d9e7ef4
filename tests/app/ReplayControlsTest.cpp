#include <gtest/gtest.h>

#include <cmath>

#include "app/MatchSetup.h"
#include "app/ReplayControls.h"
#include "app/ReplaySetup.h"
#include "common/TempDir.h"
#include "match/MatchRecorder.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "scenes/SceneNames.h"

using namespace crossrace;

namespace {
// A recorded match of computer players, played back under the window's
// controls on the virtual clock, one real frame of 1/60 s at a time.
struct ReplayControlsTest : ::testing::Test {
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    MatchReplay* replay = nullptr;
    app::ReplayControls* controls = nullptr;

    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Preferences::OpenInMemory();
        scenes::RegisterAllScenes();
        const std::string file = dir.File("m.jsonl");
        {
            // Recording is opened before the match starts and closed before the file is read. The
            // block also destroys the live engine before the replay's engine is made.
            MatchRecorder::OpenFile(file);
            engine::Random::InitState(3);
            engine::Engine live;
            engine::room::RoomClient::Instance().Reset();
            live.LoadSceneNow(scenes::kStart);
            app::StartLocalMatch(live, {});
            while (!OfflineGameplay::instance->gameover && live.time() < 3600) live.StepFastForward();
            MatchRecorder::Close();
        }
        auto record = app::ReadRecordFile(file);
        // A fatal failure here makes gtest skip the test body, so the null pointers are never
        // used.
        ASSERT_TRUE(record);
        engine = std::make_unique<engine::Engine>();
        engine::room::RoomClient::Instance().Reset();
        engine->LoadSceneNow(scenes::kStart);
        replay = app::StartReplay(*engine, *record);
        controls = engine->CreateObject("ReplayControls", engine->Find("Canvas"))->AddComponent<app::ReplayControls>();
        controls->replay = replay;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(controls->GameTime(1.0 / 60));
    }
};
}  // namespace

TEST_F(ReplayControlsTest, PauseHoldsTheGameClockAndSpeedMultipliesIt) {
    Frames(60);
    double t = engine->time();
    EXPECT_NEAR(t, 1.0, 1e-6);
    controls->TogglePause();
    Frames(120);
    EXPECT_EQ(engine->time(), t);
    controls->TogglePause();
    controls->SetSpeed(2);
    Frames(60);
    // 60 frames of 1/60 s are one real second, and speed index 2 multiplies it by 16.
    EXPECT_NEAR(engine->time() - t, 16.0, 1e-6);
    controls->SetSpeed(7);  // out of range: the fastest
    EXPECT_EQ(controls->speed(), 16);
}

TEST_F(ReplayControlsTest, AStepPlaysTheNextMomentOfTheRecordAndStopsBeforeTheNext) {
    controls->TogglePause();
    const auto& lines = replay->record().actions;
    for (int step = 0; step < 8; ++step) {
        std::size_t before = replay->applied();
        controls->Step();
        // 1800 frames are 30 real seconds, so a step that failed to pause again would run past
        // NextDue.
        Frames(60 * 30);  // far more real time than the step takes
        // The next line, with any recorded at the same moment (names come with the action after them).
        ASSERT_GT(replay->applied(), before) << "step " << step;
        for (std::size_t i = before; i < replay->applied(); ++i) EXPECT_EQ(lines[i].t, lines[before].t) << "step " << step;
        EXPECT_LT(engine->time(), replay->NextDue()) << "step " << step;
        EXPECT_TRUE(controls->paused());
    }
    EXPECT_EQ(replay->state(), MatchReplay::State::Playing);
}

// Play again at the end of a replay shows the recorded match again, from its
// start; the Menu leaves it.
TEST_F(ReplayControlsTest, PlayAgainAtTheEndWatchesTheReplayAgain) {
    auto record = replay->record();
    while (!OfflineGameplay::instance->gameover && engine->time() < 3600) engine->StepFastForward();
    ASSERT_TRUE(OfflineGameplay::instance->gameover);
    engine::Object* playAgain = engine->Find("Ranking/Content/PlayAgain");
    ASSERT_TRUE(playAgain->activeInHierarchy());
    EXPECT_EQ(playAgain->Find("Label")->GetComponent<engine::Text>()->text, "Watch again");

    OfflineGameplay::instance->OnClick_PlayAgain();
    engine->Step(1.0 / 60);
    MatchReplay* again = app::ReplayUnderWay(*engine, record);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->applied(), 0u);
    EXPECT_FALSE(OfflineGameplay::instance->gameover);
    EXPECT_EQ(app::ReplayUnderWay(*engine, record), again) << "one replay at a time";

    engine->LoadScene(scenes::kMenu);
    engine->Step(1.0 / 60);
    EXPECT_EQ(app::ReplayUnderWay(*engine, record), nullptr);
}
