#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "platform/core/Engine.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/StaticProfilePicManager.h"
#include "state/TempGameManager.h"

using namespace crossrace;

namespace {
struct StartScene : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    void SetUp() override { scenes::RegisterAllScenes(); }

    int CountRoots(const std::string& name) {
        int n = 0;
        for (auto& r : engine.roots()) n += r->name() == name && !r->IsDestroyed();
        return n;
    }
};
}  // namespace

TEST_F(StartScene, HoldsTheManagersThatSurviveSceneLoads) {
    engine.LoadSceneNow(scenes::kStart);
    ASSERT_NE(TempGameManager::instance, nullptr);
    ASSERT_NE(StaticProfilePicManager::instance, nullptr);
    EXPECT_GE(StaticProfilePicManager::instance->staticProfilePics.size(), 8u);
    EXPECT_EQ(GameManager::Instance().MyProfileImage, scenes::DefaultAvatar());
    EXPECT_GE(scenes::BotNames().size(), 20u);
}

TEST_F(StartScene, LoadingItAgainKeepsTheFirstManagers) {
    engine.LoadSceneNow(scenes::kStart);
    auto* temp = TempGameManager::instance;
    auto* pics = StaticProfilePicManager::instance;
    temp->selectedGameMode = SelectedGameMode::Raid;
    temp->numberOfPlayers = 3;
    temp->playersInfo.emplace_back(0, false, "Ana", "ana");
    auto firstPic = pics->staticProfilePics.at(0);
    GameManager::Instance().MyProfileImage = firstPic;  // the player picked another picture

    // One frame: the start scene routes on to the login at the end of the next.
    engine.LoadScene(scenes::kStart);
    engine.Step(0.01);

    EXPECT_EQ(TempGameManager::instance, temp);
    EXPECT_EQ(temp->selectedGameMode, SelectedGameMode::Raid);
    EXPECT_EQ(temp->numberOfPlayers, 3);
    ASSERT_EQ(temp->playersInfo.size(), 1u);
    EXPECT_EQ(StaticProfilePicManager::instance, pics);
    EXPECT_EQ(pics->staticProfilePics.at(0), firstPic);
    // Every entry into the first scene resets the local picture to the default.
    EXPECT_EQ(GameManager::Instance().MyProfileImage, pics->defaultProfileSprite);

    // The second TempGameManager object stays without its component; the
    // second picture manager is gone with its object.
    EXPECT_EQ(CountRoots("TempGameManager"), 2);
    int components = 0;
    for (auto& r : engine.roots())
        if (r->GetComponent<TempGameManager>()) ++components;
    EXPECT_EQ(components, 1);
    EXPECT_EQ(CountRoots("StaticProfilePicManager"), 1);
}
