/*
 * Drives the menu's sound panel, statistics and reset by simulated clicks and frames, then checks
 * the stored preferences, the sounds the audio driver recorded and what the scene shows. A test
 * first puts its preferences in the in-memory store, then opens the menu through the start scene,
 * so that the menu reads them as it would at a real start. The record of played sounds runs
 * through the whole test, across scene loads, so later checks compare with earlier counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "platform/backend/AudioDriver.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Toggle.h"
#include "scenes/SceneNames.h"
#include "scenes/Sounds.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/soundmanager.h"
#include "state/GameManager.h"

using namespace crossrace;
using engine::Preferences;

namespace {
struct SoundSettings : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    void SetUp() override {
        // The store is static and outlives a test, so it is opened anew here. The tests count on
        // finding no keys except the ones they set themselves.
        Preferences::OpenInMemory();
        scenes::RegisterAllScenes();
    }
    // The menu of a logged-in player, through the start scene.
    void OpenMenu() {
        // Without this key the start scene leads to the login. Preferences that the menu should
        // find when it opens must be set before OpenMenu is called.
        Preferences::SetString("login", "yes");
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    }
    std::vector<const engine::Text*> AllTexts() {
        std::vector<const engine::Text*> out;
        // The walk calls itself for each child, so it needs a named std::function type; a lambda
        // held in auto could not refer to itself. A parent's text comes before its children's.
        std::function<void(const engine::Object&)> walk = [&](const engine::Object& o) {
            if (auto* t = o.GetComponent<engine::Text>()) out.push_back(t);
            for (int i = 0; i < o.ChildCount(); ++i) walk(*o.GetChild(i));
        };
        for (auto& root : engine.roots()) walk(*root);
        return out;
    }
    // Looks the component up on each call, so no pointer is kept from before a scene load.
    soundmanager* Manager() { return driver.Get<soundmanager>("soundmanager"); }
    bool MusicPlaying() { return driver.Audio().IsPlaying(Manager()->BG_source); }
    // Counts over the whole test, not since the last click. The music is counted with oneShot
    // false and button clicks with true. The comparison yields 0 or 1, which is added to n.
    int Played(scenes::SoundId id, bool oneShot) {
        int n = 0;
        for (auto& p : driver.Audio().played()) n += p.oneShot == oneShot && p.clip == scenes::Sound(id)->name;
        return n;
    }
    bool SwitchOn(const std::string& name) { return driver.Get<engine::Toggle>(name + "Switch")->isOn(); }
    // The mark is a child object of the switch, so this checks what is drawn, while SwitchOn
    // checks the toggle's state. The two could disagree.
    bool MarkShown(const std::string& name) { return driver.IsShown(name + "Switch/Check"); }
    // Three wins and two losses read "3 2 5 [date]". The brackets make an empty date visible as
    // "[]".
    std::string Stats() {
        return driver.TextOf("Wins") + " " + driver.TextOf("Losses") + " " + driver.TextOf("Total") + " [" +
               driver.TextOf("FirstMatch") + "]";
    }
};
}  // namespace

TEST_F(SoundSettings, AFreshInstallPlaysMusicAtOnceAndAllowsClicks) {
    OpenMenu();
    // Before the menu's first frame.
    ASSERT_FALSE(driver.Audio().played().empty());
    // front() needs at least one element, so the check above has to end the test when nothing was
    // played. This is a copy, which the clicks below cannot disturb.
    auto first = driver.Audio().played().front();
    EXPECT_EQ(first.clip, scenes::Sound(scenes::SoundId::Music)->name);
    EXPECT_TRUE(first.loop);
    EXPECT_TRUE(MusicPlaying());
    // The test never set this key, so opening the menu wrote the default itself.
    EXPECT_EQ(Preferences::GetString("music"), "on");

    driver.Click("SettingsButton");
    EXPECT_EQ(Played(scenes::SoundId::ButtonClick, true), 1);
    EXPECT_TRUE(SwitchOn("Music"));
    EXPECT_TRUE(SwitchOn("Sound"));
    EXPECT_TRUE(MarkShown("Music"));
}

TEST_F(SoundSettings, TheMusicSwitchStopsAndStartsTheMusicAndIsKept) {
    OpenMenu();
    driver.Click("SettingsButton");
    driver.Click("MusicSwitch");
    EXPECT_EQ(Preferences::GetString("music"), "off");
    EXPECT_FALSE(MusicPlaying());
    // Switching off clears the loop flag as well as stopping the sound.
    EXPECT_FALSE(Manager()->BG_source->loop);
    EXPECT_FALSE(MarkShown("Music"));

    // The next menu stays quiet and shows the switch off.
    engine.LoadScene(scenes::kMenu);
    driver.Frame();
    EXPECT_FALSE(MusicPlaying());
    EXPECT_FALSE(SwitchOn("Music"));
    // Still the one start from the first menu: loading the menu again with the music off must not
    // start it even briefly.
    EXPECT_EQ(Played(scenes::SoundId::Music, false), 1);

    driver.Click("SettingsButton");
    driver.Click("MusicSwitch");
    EXPECT_EQ(Preferences::GetString("music"), "on");
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Played(scenes::SoundId::Music, false), 2);
}

TEST_F(SoundSettings, TheSoundSwitchSilencesClicksAndIsKept) {
    OpenMenu();
    driver.Click("SettingsButton");
    // The click on SettingsButton has already sounded, so the counts below are relative to this
    // one.
    int clicks = Played(scenes::SoundId::ButtonClick, true);
    driver.Click("SoundSwitch");  // its own click still sounds
    EXPECT_EQ(Preferences::GetString("sound"), "off");
    EXPECT_FALSE(Manager()->sound);
    EXPECT_EQ(Played(scenes::SoundId::ButtonClick, true), clicks + 1);

    driver.Click("SoundSettings/BackButton");
    driver.Click("PlayVsComputerButton");
    // Two more buttons were pressed with the sound off, and neither added to the count.
    EXPECT_EQ(Played(scenes::SoundId::ButtonClick, true), clicks + 1);

    engine.LoadScene(scenes::kMenu);
    driver.Frame();
    EXPECT_FALSE(SwitchOn("Sound"));
    driver.Click("SettingsButton");
    driver.Click("SoundSwitch");
    EXPECT_EQ(Preferences::GetString("sound"), "on");
    driver.Click("SoundSettings/BackButton");
    // Of the last three clicks only BackButton sounds. SettingsButton is pressed while the sound
    // is off, and so is SoundSwitch, whose click is decided by the setting before it flips. That
    // gives clicks + 1 from before, plus one.
    EXPECT_EQ(Played(scenes::SoundId::ButtonClick, true), clicks + 2);
}

TEST_F(SoundSettings, StatisticsFollowTheStoreEveryFrame) {
    OpenMenu();
    EXPECT_EQ(Stats(), "0 0 0 []");
    Preferences::SetInt("win", 3);
    Preferences::SetInt("loss", 2);
    Preferences::SetString("date", "12/24/2026 8:15 PM");
    driver.Frame();
    EXPECT_EQ(Stats(), "3 2 5 [12/24/2026 8:15 PM]");
    Preferences::SetInt("win", 4);
    driver.Frame();
    EXPECT_EQ(Stats(), "4 2 6 [12/24/2026 8:15 PM]");
    // The sum 2147483647 + 2 does not fit in a 32-bit int, so the total has to be added in a wider
    // type.
    Preferences::SetInt("win", 2147483647);  // whatever the file holds adds up
    driver.Frame();
    EXPECT_EQ(Stats(), "2147483647 2 2147483649 [12/24/2026 8:15 PM]");
}

TEST_F(SoundSettings, TheResetAsksFirstThenDeletesEverything) {
    Preferences::SetInt("win", 3);
    Preferences::SetInt("loss", 2);
    Preferences::SetString("date", "12/24/2026 8:15 PM");
    Preferences::SetString("firsttime", "yes");
    Preferences::SetString("PlayerName", "Ana");
    Preferences::SetString("localplayerid", "00000000000000aa");
    Preferences::SetString("sound", "off");
    Preferences::SetString("music", "off");
    OpenMenu();
    // The stored "off" is respected at start; the default applies only where the key is absent.
    EXPECT_FALSE(MusicPlaying());

    driver.Click("SettingsButton");
    driver.Click("ResetButton");
    EXPECT_TRUE(driver.IsShown("ResetConfirm"));
    driver.Click("CancelButton");
    EXPECT_FALSE(driver.IsShown("ResetConfirm"));
    // Cancelling must leave both the statistics and the login as they were.
    EXPECT_EQ(Stats(), "3 2 5 [12/24/2026 8:15 PM]");
    EXPECT_EQ(Preferences::GetString("login"), "yes");

    driver.Click("ResetButton");
    driver.Click("ConfirmButton");
    // The eight keys set at the top plus the login from OpenMenu. They are checked before another
    // frame runs, so the result is that of the confirming click alone.
    for (const char* key : {"login", "PlayerName", "localplayerid", "win", "loss", "date", "firsttime", "sound", "music"})
        EXPECT_FALSE(Preferences::HasKey(key)) << key;
    // As on a fresh install: the login, at once, with nothing of the old player.
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
    EXPECT_EQ(driver.Get<engine::InputField>("NameField")->text(), "");
    for (const engine::Text* text : AllTexts()) EXPECT_EQ(text->text.find("Ana"), std::string::npos) << text->text;
    // These singletons outlive scenes and the store, so deleting the keys is not enough: the old
    // name and id must be gone from memory too.
    EXPECT_NE(GameManager::Instance().MyName, "Ana");
    EXPECT_NE(GameManager::Instance().MyPlayFabId, "00000000000000aa");
    EXPECT_NE(engine::room::RoomClient::Instance().NickName, "Ana");

    // The next start asks for the login again.
    engine.LoadSceneNow(scenes::kStart);
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
}
