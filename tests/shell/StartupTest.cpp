/*
 * Loads the start scene with various stored preferences and checks which scene follows one frame
 * later, and which identity reaches GameManager and the room client. Preferences must be written
 * before Route is called, because the start scene reads them while it runs; the shared objects are
 * read afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/LogCapture.h"
#include "platform/backend/Backend.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"

using namespace crossrace;
using engine::Preferences;
using engine::room::RoomClient;

namespace {
struct Startup : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;

    void SetUp() override {
        Preferences::OpenInMemory();
        scenes::RegisterAllScenes();
    }
    // Where the start scene leads, one frame after it was built.
    std::string Route() {
        engine.LoadSceneNow(scenes::kStart);
        engine.Step(1.0 / 60);
        return engine.ActiveSceneName();
    }
};
}  // namespace

TEST_F(Startup, GoesToTheMenuOnlyWhenLoginIsYes) {
    struct Case {
        const char* name;
        // nullopt leaves the key out of the store, which is a different case from storing an empty
        // string.
        std::optional<std::string> login;
        const char* scene;
    };
    for (const Case& c : {Case{"unset", std::nullopt, scenes::kLogin}, Case{"yes", "yes", scenes::kMenu},
                          Case{"no", "no", scenes::kLogin}, Case{"YES", "YES", scenes::kLogin},
                          Case{"empty", "", scenes::kLogin}, Case{"yes and a space", "yes ", scenes::kLogin}}) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so the login of the row before has to go first.
        Preferences::DeleteAll();
        if (c.login) Preferences::SetString("login", *c.login);
        EXPECT_EQ(Route(), c.scene);
    }
    // A number under the key is not "yes" either.
    Preferences::DeleteAll();
    Preferences::SetInt("login", 1);
    EXPECT_EQ(Route(), scenes::kLogin);
}

TEST_F(Startup, KeepsTheScreenAwake) {
    // The setting is static and may still hold what an earlier test left, so it is overwritten
    // before the start scene runs.
    engine::Screen::sleepTimeout = 0;
    Route();
    EXPECT_EQ(engine::Screen::sleepTimeout, engine::Screen::NeverSleep);
}

TEST_F(Startup, WithoutAStoredIdentityTheDefaultsGoToTheRoomClient) {
    Route();
    // The capital L belongs to the default and is compared exactly.
    EXPECT_EQ(GameManager::Instance().MyName, "PLayer");
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, "1");
    EXPECT_EQ(RoomClient::Instance().NickName, "PLayer");
    EXPECT_EQ(RoomClient::Instance().UserId, "1");
}

TEST_F(Startup, AppliesTheStoredIdentityBeforeRouting) {
    Preferences::SetString("login", "yes");
    Preferences::SetString("PlayerName", "Ana");
    Preferences::SetString("localplayerid", "0123456789abcdef");
    // The scene changes in the same frame, so by the time the menu is active the identity below
    // must already be in place.
    EXPECT_EQ(Route(), scenes::kMenu);
    EXPECT_EQ(GameManager::Instance().MyName, "Ana");
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, "0123456789abcdef");
    EXPECT_EQ(RoomClient::Instance().NickName, "Ana");
    EXPECT_EQ(RoomClient::Instance().UserId, "0123456789abcdef");
}
