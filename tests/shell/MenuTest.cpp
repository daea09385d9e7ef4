#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "platform/backend/AudioDriver.h"
#include "platform/backend/Backend.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneNames.h"
#include "scenes/Sounds.h"
#include "shell/PanelNavigator.h"
#include "state/GameManager.h"

using namespace crossrace;
using engine::Key;
using engine::Preferences;

namespace {
// A logged-in player's menu, reached through the start scene.
struct Menu : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    void SetUp() override {
        // Preferences kept in memory give each test a fresh set without a file. The login key has
        // to be there before the start scene runs, or it would lead to the login instead.
        Preferences::OpenInMemory();
        Preferences::SetString("login", "yes");
        scenes::RegisterAllScenes();
        // Stands in for the offline match with a scene of one object, so loading it here builds no
        // real board. It is registered after the full set, which would otherwise have the last
        // word.
        engine::Engine::RegisterScene(scenes::kOfflinePlay, [](engine::Engine& e) { e.CreateObject("Board"); });
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    }
    // LoadScene only asks for the change and the frame carries it out. Pointers to the old scene's
    // objects must not be used after this.
    void ReEnter() {
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
    }
    engine::SpriteRef Shown() { return driver.Get<engine::Image>("ProfileImage")->sprite; }
    // The screen or pop-up an object is on: the child of its scene's root above it.
    static engine::Object* Layer(engine::Object* o) {
        while (o->parent() && o->parent()->parent()) o = o->parent();
        // The walk stops below the root: for root/Help/Card/Text it climbs from Text to Card to
        // Help and returns Help. A root comes back as itself.
        return o;
    }
    // A running total of the click sounds played as one-shots, so callers take it before and after
    // an action and compare. Each match adds 1, since the condition counts as a number.
    int Clicks() {
        int n = 0;
        for (auto& p : driver.Audio().played())
            n += p.oneShot && p.clip == scenes::Sound(scenes::SoundId::ButtonClick)->name;
        return n;
    }
};
}  // namespace

TEST_F(Menu, ShowsThePlayersPictureAndKeepsItOnReturn) {
    auto& gm = GameManager::Instance();
    EXPECT_EQ(Shown(), scenes::DefaultAvatar());

    auto picked = scenes::AvatarPictures().at(3);
    // Setting the picture does not touch the menu already shown; it is read when the scene is
    // entered.
    gm.MyProfileImage = picked;
    ReEnter();
    EXPECT_EQ(Shown(), picked);
    // A second return catches a menu that shows the picture once but replaces the stored one with
    // its default on the way.
    ReEnter();
    EXPECT_EQ(Shown(), picked);
    EXPECT_EQ(gm.MyProfileImage, picked);

    // With no picture yet the menu's own becomes the player's.
    gm.MyProfileImage = nullptr;
    ReEnter();
    EXPECT_EQ(gm.MyProfileImage, scenes::DefaultAvatar());
}

TEST_F(Menu, EscClosesTheOpenPanelLikeItsBackButton) {
    struct Case {
        const char* opener;
        const char* panel;
    };
    for (auto c : {Case{"PlayVsComputerButton", "OfflineGamePlaySelection"},
                   Case{"PlayWithFriendsButton", "OfflineGamePlaySelection"},
                   Case{"SettingsButton", "SoundSettings"}, Case{"HelpButton", "Help"},
                   Case{"QuitMenuButton", "QuitConfirm"}}) {
        SCOPED_TRACE(c.opener);
        driver.Click(c.opener);
        EXPECT_TRUE(driver.IsShown(c.panel));
        // Taken after the opener's own click, so the difference below counts only what Esc played.
        int clicks = Clicks();
        driver.Press(Key::Escape);
        EXPECT_FALSE(driver.IsShown(c.panel));
        EXPECT_EQ(Clicks(), clicks + 1);
    }

    // The confirmation closes before the settings under it.
    driver.Click("SettingsButton");
    driver.Click("ResetButton");
    EXPECT_TRUE(driver.IsShown("ResetConfirm"));
    // Two panels are open now, and one Esc must close only the upper one.
    driver.Press(Key::Escape);
    EXPECT_FALSE(driver.IsShown("ResetConfirm"));
    EXPECT_TRUE(driver.IsShown("SoundSettings"));
    driver.Press(Key::Escape);
    EXPECT_FALSE(driver.IsShown("SoundSettings"));
    // Nothing open: Esc asks whether to quit, and Esc again stays.
    driver.Press(Key::Escape);
    EXPECT_TRUE(driver.IsShown("QuitConfirm"));
    driver.Press(Key::Escape);
    EXPECT_FALSE(driver.IsShown("QuitConfirm"));
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_FALSE(engine::Application::quitRequested);
    // Checks the navigator's own record too: a panel that is hidden but still counted as open
    // would swallow the next Esc.
    EXPECT_EQ(driver.Get<PanelNavigator>("PanelNavigator")->TopOpenPanel(), nullptr);
}

TEST_F(Menu, QuitAsksFirstAndThenAsksTheProgramToClose) {
    driver.Click("QuitMenuButton");
    EXPECT_TRUE(driver.IsShown("QuitConfirm"));
    EXPECT_FALSE(engine::Application::quitRequested);
    // The path picks the button inside the confirmation, apart from the menu button that opened
    // it.
    driver.Click("QuitConfirm/Panel/QuitButton");
    EXPECT_TRUE(engine::Application::quitRequested);
    // The flag is static and outlasts this engine. Left set, it would fail tests that expect no
    // quit request.
    engine::Application::quitRequested = false;
}

TEST_F(Menu, HelpGivesTheRulesAndTheKeys) {
    driver.Click("HelpButton");
    ASSERT_TRUE(driver.IsShown("Help"));
    // These are names of objects on the help card. Only the presence of some text is checked, so
    // the wording can change freely.
    for (const char* line : {"LeaveTheBase", "SixRule", "Captures", "Protected", "HomeColumn", "Endings", "Timer"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(driver.TextOf(std::string("Help/Card/") + line + "/Text").empty());
    }
    EXPECT_TRUE(driver.IsShown("Help/Card/Keys"));
    driver.Click("CloseHelp");
    EXPECT_FALSE(driver.IsShown("Help"));
}

TEST_F(Menu, OnlineEntriesLeadToTheLobbyOnThePageOfTheirRoom) {
    for (auto [entry, privateRoom] : {std::pair{"PublicMatchButton", false}, std::pair{"PrivateRoomButton", true}}) {
        SCOPED_TRACE(entry);
        // Starts from the opposite value, so the check passes only if the button sets the flag
        // itself and not because of a leftover.
        GameManager::Instance().PrivateRoomSelected = !privateRoom;
        driver.Click(entry);
        driver.Frame();
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kLobby);
        EXPECT_EQ(GameManager::Instance().PrivateRoomSelected, privateRoom);
        // Together the two checks demand that one page is shown and the other hidden.
        EXPECT_EQ(driver.IsShown("PublicPage"), !privateRoom);
        EXPECT_EQ(driver.IsShown("PlayFriendsPage"), privateRoom);
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
    }
}

TEST_F(Menu, EveryButtonPlaysTheClickSound) {
    auto buttons = [&] {
        std::vector<engine::Button*> all;
        for (auto& root : engine.roots())
            if (!root->IsDestroyed()) root->GetComponentsInChildren(all, true);
        return all;
    };
    std::size_t count = buttons().size();
    ASSERT_GE(count, 20u);
    for (std::size_t i = 0; i < count; ++i) {
        ReEnter();
        engine::Button* b = buttons().at(i);
        SCOPED_TRACE(b->gameObject()->name());
        // From the top down, so a panel that sets its rows as it opens leaves this one shown.
        std::vector<engine::Object*> line;
        for (engine::Object* o = b->gameObject(); o; o = o->parent()) line.push_back(o);
        for (auto it = line.rbegin(); it != line.rend(); ++it) (*it)->SetActive(true);
        b->interactable = true;
        int before = Clicks();
        b->Click();
        EXPECT_EQ(Clicks(), before + 1);
    }
}

TEST_F(Menu, ShownWidgetsLieOnTheCanvasAndDoNotOverlap) {
    // What can be pressed on the screen as it is now.
    auto widgets = [&] {
        std::vector<engine::Object*> out;
        std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
            // Returning here skips the children too, so nothing on a closed panel is collected.
            if (!o.activeInHierarchy() || o.IsDestroyed()) return;
            if (o.GetComponent<engine::Button>() || o.GetComponent<engine::Toggle>() ||
                o.GetComponent<engine::InputField>())
                out.push_back(&o);
            for (int i = 0; i < o.ChildCount(); ++i) walk(*o.GetChild(i));
        };
        for (auto& root : engine.roots()) walk(*root);
        return out;
    };
    // Collects the widgets at the time of the call, so the screen to be checked must already be
    // open.
    auto check = [&](const std::string& screen) {
        SCOPED_TRACE(screen);
        auto shown = widgets();
        EXPECT_FALSE(shown.empty());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            auto a = shown[i]->GetCanvasRect();
            // The canvas measures 1080 by 1920 with its origin at the lower left. A widget may
            // touch the edge: left 980 with width 100 ends at 1080 and passes.
            EXPECT_TRUE(a.left >= 0 && a.bottom >= 0 && a.left + a.width <= 1080 && a.bottom + a.height <= 1920)
                << shown[i]->name();
            // Starting at i + 1 compares each pair once and no widget with itself.
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                auto b = shown[j]->GetCanvasRect();
                // One free side is enough, and shared edges count as apart: a widget ending at 100
                // and another starting at 100 do not overlap.
                bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                             a.bottom + a.height <= b.bottom || b.bottom + b.height <= a.bottom;
                // A pop-up covers the screen under it, but not its own widgets.
                if (Layer(shown[i]) == Layer(shown[j])) {
                    EXPECT_TRUE(apart) << shown[i]->name() << " and " << shown[j]->name();
                }
            }
        }
    };
    check("menu");
    for (auto [opener, screen] : {std::pair{"PlayVsComputerButton", "OfflineGamePlaySelection"},
                                  std::pair{"PlayWithFriendsButton", "OfflineGamePlaySelection"},
                                  std::pair{"SettingsButton", "SoundSettings"},
                                  std::pair{"HelpButton", "Help"}, std::pair{"QuitMenuButton", "QuitConfirm"}}) {
        driver.Click(opener);
        check(screen);
        if (std::string(screen) == "SoundSettings") {
            // The confirmation can be reached only from the open settings. The Esc after the check
            // closes it, and the one at the end of the round closes the settings, so the next
            // opener is clicked on a bare menu.
            driver.Click("ResetButton");
            check("ResetConfirm");
            driver.Press(Key::Escape);
        }
        driver.Press(Key::Escape);
    }
    // The login is loaded directly, since the logged-in player of this fixture would be led past
    // it by the start scene.
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    check("login");
}
