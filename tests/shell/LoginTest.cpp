/*
 * Drives the login screen as a player would, by typing, clicking and pressing keys, and checks
 * where the name and the local id end up. Start loads the start scene and expects it to lead to
 * the login; LogIn types a name, presses play and runs a frame so the scene can change.
 * Preferences, GameManager and RoomClient are shared by the whole process, so tests clear or
 * overwrite them where leftovers would matter.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "common/TempDir.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/InputField.h"
#include "scenes/SceneNames.h"
#include "shell/LoginController.h"
#include "state/GameManager.h"

using namespace crossrace;
using engine::Preferences;
using engine::room::RoomClient;

namespace {
// The driver is built on the engine, so engine must stay declared before it; it is then also
// destroyed after it.
struct Login : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    void SetUp() override {
        ASSERT_TRUE(Preferences::Open(dir.File("preferences.json")));
        scenes::RegisterAllScenes();
    }
    // A fresh install starts at the login.
    void Start() {
        // The start scene only passes the player on, and the frame lets that change happen. It
        // leads to the login only while no login is kept in the preferences.
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kLogin);
    }
    // Does not empty the field first, so a caller whose field already shows a kept name has to
    // clear it.
    void LogIn(const std::string& name) {
        driver.Type("NameField", name);
        driver.Click("PlayButton");
        driver.Frame();
    }
};
}  // namespace

TEST_F(Login, ChecksTheNameBeforeItKeepsIt) {
    const std::string sixteen = "abcdefghijklmnop";
    const std::string sixteenWide = "ÅÄÖÜåäöüÅÄÖÜåäöü";  // 16 characters, 32 bytes
    struct Case {
        std::string typed;
        std::string message;  // empty: accepted
        std::string kept;
    };
    // The field cuts before the name is trimmed. The row " abcdefghijklmno  " has 18 characters:
    // the field keeps the first 16, a space and 15 letters, and trimming leaves the 15. The wide
    // names show that the limit counts characters, since 16 of them take 32 bytes.
    const Case cases[] = {
        {"", LoginController::EmptyNameMessage, ""},
        {"     ", LoginController::EmptyNameMessage, ""},
        // The field takes no seventeenth character.
        {sixteen + "q", "", sixteen},
        {sixteenWide + "x", "", sixteenWide},
        {"  Ana  ", "", "Ana"},
        {" abcdefghijklmno  ", "", "abcdefghijklmno"},
        {sixteenWide, "", sixteenWide},
        {"Ana Lu", "", "Ana Lu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        // An accepted row leaves login set to "yes", and the next Start would then go to the menu
        // instead of the login.
        Preferences::DeleteAll();
        Start();
        LogIn(c.typed);
        if (!c.message.empty()) {
            EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
            EXPECT_TRUE(driver.IsShown("Message"));
            EXPECT_EQ(driver.TextOf("Message"), c.message);
            // A refused name must leave no trace: a login key written too early would let the next
            // start skip this screen.
            EXPECT_FALSE(Preferences::HasKey("login"));
            EXPECT_FALSE(Preferences::HasKey("PlayerName"));
            EXPECT_FALSE(Preferences::HasKey("localplayerid"));
            continue;
        }
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
        EXPECT_EQ(Preferences::GetString("PlayerName"), c.kept);
        EXPECT_EQ(Preferences::GetString("login"), "yes");
        // One accepted name has to reach the preferences, the game state, the room client and the
        // label in the menu.
        EXPECT_EQ(GameManager::Instance().MyName, c.kept);
        EXPECT_EQ(RoomClient::Instance().NickName, c.kept);
        EXPECT_EQ(driver.TextOf("PlayerName"), c.kept);
    }
}

TEST_F(Login, MakesTheLocalIdOnceAndKeepsItAcrossRestarts) {
    Start();
    LogIn("Ana");
    std::string id = Preferences::GetString("localplayerid");
    // regex_match covers the whole string, so the id is exactly 16 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, id);
    EXPECT_EQ(RoomClient::Instance().UserId, id);
    // The web sign-in's keys are not ours to write.
    EXPECT_FALSE(Preferences::HasKey("token"));
    EXPECT_FALSE(Preferences::HasKey("playerid"));

    // A restart reads the file again and goes straight to the menu.
    Preferences::OpenInMemory();
    ASSERT_TRUE(Preferences::Open(dir.File("preferences.json")));
    // Puts a wrong id in the game state; without it the check below could pass on the value left
    // from the first login.
    GameManager::Instance().SetMyPlayFabId("1");
    engine.LoadSceneNow(scenes::kStart);
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, id);
    EXPECT_EQ(RoomClient::Instance().UserId, id);

    // Logging in again under another name keeps the id.
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    EXPECT_EQ(driver.Get<engine::InputField>("NameField")->text(), "Ana");
    driver.Get<engine::InputField>("NameField")->SetText("");
    LogIn("Bea");
    EXPECT_EQ(Preferences::GetString("PlayerName"), "Bea");
    EXPECT_EQ(Preferences::GetString("localplayerid"), id);
}

TEST_F(Login, TheFieldTakesTypingAtOnceEnterPlaysAndAMendedNameClearsTheMessage) {
    Start();
    // The pointer belongs to this login scene, so it is used only until the menu takes over.
    auto* field = driver.Get<engine::InputField>("NameField");
    engine.input().TextTyped("Al");  // no click into the field first
    driver.Frame();
    EXPECT_EQ(field->text(), "Al");
    for (int i = 0; i < 2; ++i) driver.Press(engine::Key::Backspace);
    driver.Press(engine::Key::Return);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
    EXPECT_EQ(driver.TextOf("Message"), LoginController::EmptyNameMessage);
    // A lone space is trimmed away, so the name is still empty and the message must stay. Typing
    // "Bo" after it makes " Bo", which is kept as "Bo".
    engine.input().TextTyped(" ");
    driver.Frame();
    EXPECT_EQ(driver.TextOf("Message"), LoginController::EmptyNameMessage) << "still no name";
    engine.input().TextTyped("Bo");
    driver.Frame();
    EXPECT_EQ(driver.TextOf("Message"), "");
    driver.Press(engine::Key::Return);
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(Preferences::GetString("PlayerName"), "Bo");
}

TEST_F(Login, AKeptNameTooLongForTheFieldIsRefusedUntilMended) {
    // Written straight to the preferences, this name gets round the limit on typing. It has 20
    // letters, so four Backspaces bring it to the 16 that are allowed.
    Preferences::SetString("PlayerName", "abcdefghijklmnopqrst");  // from an older version
    Start();
    driver.Click("PlayButton");
    EXPECT_EQ(driver.TextOf("Message"), LoginController::LongNameMessage);
    for (int i = 0; i < 4; ++i) driver.Press(engine::Key::Backspace);
    // The message goes as soon as the name fits, before another try at playing.
    EXPECT_EQ(driver.TextOf("Message"), "");
    driver.Press(engine::Key::Return);
    driver.Frame();
    EXPECT_EQ(Preferences::GetString("PlayerName"), "abcdefghijklmnop");
}
