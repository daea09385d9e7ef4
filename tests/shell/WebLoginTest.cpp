#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "common/Pictures.h"
#include "common/SceneDriver.h"
#include "common/StepUntil.h"
#include "common/TempDir.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneNames.h"
#include "shell/AccountLoginController.h"
#include "shell/AvatarController.h"
#include "shell/MenuAccountController.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

using namespace crossrace;
using engine::Preferences;

namespace {

// The login and the menu against a stand-in for the web service.
struct WebLogin : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    testing_support::LocalServer web;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    // The handlers run on the server's threads and take this lock while they record a request or
    // read a reply set by the test.
    std::mutex mutex;
    std::string lastPath, lastBody, lastAuth, lastType;
    // Atomic, so a test can read the count without taking the lock.
    std::atomic<int> requests{0};
    // Used with reply for the routes served by record. The balance and the picture have answers of
    // their own, so a failing login can be set up without touching them.
    int status = 200;
    std::string reply = R"({"data": {"player_id": "p123456789012345", "token": "tok-abc", "name": "Ana"}})";
    std::string balanceReply = R"({"data": {"balance": 1000}})";

    void SetUp() override {
        // One handler serves the four routes registered below, and lastPath tells them apart. Only
        // these are counted in requests; asking for the balance or for a stored picture leaves the
        // count alone, so tests can expect exact numbers.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++requests;
            lastPath = req.path;
            lastBody = req.body;
            lastAuth = req.get_header_value("Authorization");
            lastType = req.get_header_value("Content-Type");
            res.status = status;
            res.set_content(reply, "application/json");
        };
        for (const char* path : {"/api/accounts/guest", "/api/accounts/login", "/api/accounts/register",
                                 "/api/players/profile-image"})
            web.server().Post(path, record);
        // The address is put together on each request, when the server is already running and
        // web.Url() is known.
        web.server().Post("/api/players/profile-image/get", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data": {"image": ")" + web.Url("/pictures/me.png") + R"("}})", "application/json");
        });
        web.server().Get("/pictures/me.png", [](const httplib::Request&, httplib::Response& res) {
            // Two pixels wide, unlike the four-pixel picture a test uploads, so the width shows
            // which of the two is on screen.
            res.set_content(testing_support::EncodePng(2, 2, testing_support::Solid(2, 2, 1, 2, 3)), "image/png");
        });
        web.server().Get("/api/players/balance", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_content(balanceReply, "application/json");
        });
        // The routes are registered before the server starts, and it must be running before its
        // address is stored below.
        web.Start();
        ASSERT_TRUE(Preferences::Open(dir.File("preferences.json")));
        // The preference points at the stand-in; a developer's own override must not.
        unsetenv(WebApi::kUrlEnvironment);
        // Has to be stored before the start scene loads, since the tests send requests without
        // calling ApplyConfiguredUrl themselves.
        Preferences::SetString(WebApi::kUrlSetting, web.Url());
        scenes::RegisterAllScenes();
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
    }
    // Waits for the answer to a login click, which shows either as a new scene or as a message
    // other than the connecting one. The scene is tested first, so the login's Message text is not
    // looked up once another scene is active. The connecting message must already be showing when
    // the wait begins, or it would end too early.
    void ClickAndWait(const char* button) {
        driver.Click(button);
        ASSERT_TRUE(testing_support::StepUntil(engine, [&] {
            return engine.ActiveSceneName() != scenes::kLogin ||
                   driver.TextOf("Message") != AccountLoginController::ConnectingMessage;
        }));
        // One more frame, so that a scene just entered has run before the test reads it.
        driver.Frame();
    }
    std::string Message() { return driver.TextOf("Message"); }
};

}  // namespace

TEST_F(WebLogin, EachWayInKeepsTheAccountAndTheMenuShowsIt) {
    struct Case {
        const char* button;
        std::string name, password;
        std::string path, body;
    } cases[] = {
        {"GuestButton", "", "", "/api/accounts/guest", ""},
        {"GuestButton", " Ana ", "", "/api/accounts/guest", "name=Ana"},
        {"SignInButton", "Ana", "secret 1", "/api/accounts/login", "name=Ana&password=secret%201"},
        {"CreateAccountButton", "Ana", "s3cret&=", "/api/accounts/register", "name=Ana&password=s3cret%26%3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        Preferences::DeleteKey("login");
        engine.LoadScene(scenes::kLogin);
        driver.Frame();
        driver.Get<engine::InputField>("NameField")->SetText("");
        if (!c.name.empty()) driver.Type("NameField", c.name);
        if (!c.password.empty()) driver.Type("PasswordField", c.password);
        ClickAndWait(c.button);
        EXPECT_EQ(lastPath, c.path);
        EXPECT_EQ(lastBody, c.body);

        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
        EXPECT_EQ(Preferences::GetString("token"), "tok-abc");
        EXPECT_EQ(Preferences::GetString("playerid"), "p123456789012345");
        EXPECT_EQ(Preferences::GetString("login"), "yes");
        auto& gm = GameManager::Instance();
        EXPECT_EQ(gm.MyName, "Ana");
        EXPECT_EQ(gm.MyPlayFabId, "p123456789012345");
        EXPECT_EQ(gm.NetworkAuthenticationToken, "tok-abc");
        EXPECT_EQ(engine::room::RoomClient::Instance().UserId, "p123456789012345");
        EXPECT_EQ(driver.TextOf("PlayerName"), "Ana");
        EXPECT_EQ(driver.TextOf("AccountButton"), MenuAccountController::SignOutLabel);
        ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return driver.TextOf("Balance") == "1000 coins"; }));
    }
    // The password typed shows as dots.
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    driver.Type("PasswordField", "abc");
    EXPECT_EQ(driver.TextOf("PasswordField/Text"), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    // Show and Hide switch between the password in clear and the dots; the field keeps what was typed.
    auto* password = driver.Get<engine::InputField>("PasswordField");
    for (bool clear : {true, false}) {
        driver.Click("PasswordFieldShow");
        EXPECT_EQ(password->masked(), !clear);
        EXPECT_EQ(driver.TextOf("PasswordField/Text"), clear ? "abc" : "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
        EXPECT_EQ(driver.TextOf("PasswordFieldShow"), clear ? "Hide" : "Show");
    }
    EXPECT_EQ(password->text(), "abc");
    // The password never reaches the log.
    for (auto& [level, line] : log.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(WebLogin, TheBalanceShowsWhatTheServiceSaysOrNothingMadeUp) {
    // The first balance is the largest unsigned 64-bit number and must come through digit for
    // digit, which a signed integer or a double could not do. A negative or fractional balance is
    // not rounded or clipped but treated as no answer.
    struct Case {
        std::string reply, shown;
    } cases[] = {
        {R"({"data": {"balance": 18446744073709551615}})", "18446744073709551615 coins"},
        {R"({"data": {"balance": -1}})", MenuAccountController::UnreachableText},
        {R"({"data": {"balance": 1.5}})", MenuAccountController::UnreachableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        {
            // The lock is released before the click below; held any longer, it would block the
            // handlers that the click waits for.
            std::lock_guard lock(mutex);
            balanceReply = c.reply;
        }
        Preferences::DeleteKey("login");
        engine.LoadScene(scenes::kLogin);
        driver.Frame();
        ClickAndWait("GuestButton");
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
        ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return driver.TextOf("Balance") == c.shown; }))
            << driver.TextOf("Balance");
    }
}

TEST_F(WebLogin, AFailureSaysWhyInOneLineAndKeepsNothing) {
    // An error text from the service is shown as a sentence, so "wrong name or password" gains a
    // capital and a full stop. A 503 counts as unreachable whatever its body holds. A 200 must
    // still be JSON with a token and an id of the expected form. The token is later sent in the
    // Authorization header, where a line break would begin a new header, so such a reply is
    // refused whole.
    struct Case {
        const char* name;
        std::string url;  // empty: the stand-in
        int status;
        std::string reply;
        std::string message;
    } cases[] = {
        {"nothing listens", "http://127.0.0.1:1", 200, "", AccountLoginController::UnreachableMessage},
        {"refused", "", 401, R"({"error": "wrong name or password"})", "Wrong name or password."},
        {"down", "", 503, "<html>bad gateway</html>", AccountLoginController::UnreachableMessage},
        {"not JSON", "", 200, "<html>hello</html>", AccountLoginController::BadReplyMessage},
        {"no token", "", 200, R"({"data": {"player_id": "p123456789012345", "name": "Ana"}})",
         AccountLoginController::BadReplyMessage},
        {"id of another form", "", 200, R"({"data": {"player_id": "../../etc", "token": "t", "name": "Ana"}})",
         AccountLoginController::BadReplyMessage},
        {"token that would end the header", "", 200,
         R"({"data": {"player_id": "p123456789012345", "token": "t\r\nX-Evil: 1", "name": "Ana"}})",
         AccountLoginController::BadReplyMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, because the start scene has already run and the stored address would not
        // be read again for each row.
        GameManager::Instance().adminurl = c.url.empty() ? web.Url() : c.url;
        status = c.status;
        reply = c.reply;
        engine.LoadScene(scenes::kLogin);
        driver.Frame();
        driver.Type("NameField", "Ana");
        driver.Type("PasswordField", "secret1");
        ClickAndWait("SignInButton");
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
        EXPECT_EQ(Message(), c.message);
        // Nothing may be kept even when part of the reply was good, as in the row with a valid id
        // but no token.
        EXPECT_FALSE(Preferences::HasKey("token"));
        EXPECT_FALSE(Preferences::HasKey("playerid"));
        EXPECT_FALSE(Preferences::HasKey("login"));
        // The buttons work again.
        EXPECT_TRUE(driver.Get<engine::Button>("SignInButton")->interactable);
    }
    // Offline play stays at hand.
    driver.Click("PlayButton");
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(driver.TextOf("Balance"), MenuAccountController::OfflineText);
    EXPECT_EQ(driver.TextOf("AccountButton"), MenuAccountController::SignInLabel);
}

TEST_F(WebLogin, SignInNeedsANameAndAPasswordBeforeAnythingIsSentAndEnterSends) {
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    for (const char* button : {"SignInButton", "CreateAccountButton"}) {
        driver.Click(button);
        driver.Frame();
        // Both fields are empty here; below, a name alone brings the same message.
        EXPECT_EQ(Message(), AccountLoginController::NeedPasswordMessage);
    }
    driver.Type("NameField", "Ana");
    driver.Click("SignInButton");
    driver.Frame();
    EXPECT_EQ(Message(), AccountLoginController::NeedPasswordMessage);
    // The three refused clicks were settled on the client, without reaching the server.
    EXPECT_EQ(requests, 0);

    // With both, Enter in the password field signs in.
    driver.Click("PasswordField");
    // Typed text goes to the field that has the focus, which is why the field is clicked first.
    engine.input().TextTyped("secret1");
    driver.Frame();
    driver.Press(engine::Key::Return);
    ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kMenu; }));
    // Enter sends once, not a second time through the button.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(lastPath, "/api/accounts/login");
    EXPECT_EQ(lastBody, "name=Ana&password=secret1");
}

TEST_F(WebLogin, SigningOutForgetsTheAccountAndKeepsTheOfflinePlayer) {
    // An offline player first, then a guest account.
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    driver.Type("NameField", "Bea");
    driver.Click("PlayButton");
    driver.Frame();
    std::string localId = Preferences::GetString("localplayerid");
    ASSERT_FALSE(localId.empty());
    driver.Click("AccountButton");
    driver.Frame();
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kLogin);
    ClickAndWait("GuestButton");
    ASSERT_EQ(GameManager::Instance().MyPlayFabId, "p123456789012345");
    ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return driver.TextOf("Balance") == "1000 coins"; }));

    // A guest is told first what signing out throws away, and may keep the account.
    driver.Click("AccountButton");
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    ASSERT_TRUE(driver.IsShown("GuestSignOut"));
    EXPECT_EQ(driver.TextOf("GuestSignOut/Panel/Text"), MenuAccountController::GuestWarning(1000));
    EXPECT_NE(driver.TextOf("GuestSignOut/Panel/Text").find("1000 coins"), std::string::npos);
    driver.Click("KeepButton");
    driver.Frame();
    EXPECT_FALSE(driver.IsShown("GuestSignOut"));
    EXPECT_TRUE(Preferences::HasKey("token"));
    driver.Click("AccountButton");
    driver.Click("SignOutButton");
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
    EXPECT_FALSE(Preferences::HasKey("token"));
    EXPECT_FALSE(Preferences::HasKey("playerid"));
    EXPECT_FALSE(Preferences::HasKey("login"));
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, localId);
    EXPECT_FALSE(GameManager::Instance().NetworkAuthenticationToken.has_value());
    // A restart goes to the login.
    engine.LoadSceneNow(scenes::kStart);
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);

    // An account with a password can be signed in to again: no question asked.
    driver.Type("NameField", "Bea");
    driver.Type("PasswordField", "secret1");
    ClickAndWait("SignInButton");
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    driver.Click("AccountButton");
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
}

TEST_F(WebLogin, ThePlayerPicksAnAvatarOrUploadsAPicture) {
    engine.LoadScene(scenes::kLogin);
    driver.Frame();
    ClickAndWait("GuestButton");
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    // Finds the image on each call, since a restart builds the menu again.
    auto shown = [&] { return driver.Get<engine::Image>("ProfileImage")->sprite; };

    driver.Click("ProfileImage");
    driver.Frame();
    ASSERT_TRUE(driver.IsShown("AvatarPicker"));
    driver.Click("Avatar2");
    driver.Frame();
    EXPECT_FALSE(driver.IsShown("AvatarPicker"));
    EXPECT_EQ(shown(), scenes::AvatarPictures().at(2));
    // The choice is stored as an index, and this is what brings the picture back after the
    // restart.
    EXPECT_EQ(Preferences::GetInt("AvatarIndex"), 2);
    auto restart = [&] {
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    };
    restart();
    EXPECT_EQ(shown(), scenes::AvatarPictures().at(2));

    const std::string png = testing_support::EncodePng(4, 4, testing_support::Solid(4, 4, 9, 99, 199));
    // The stream is a temporary that closes at the end of its statement, so all bytes are on disk
    // before the path is returned.
    auto file = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    };
    // Files the client must refuse, each with its own reason. big.png starts as a valid picture,
    // but the 262144 zero bytes added take it over the size limit. cut.png keeps the first 40
    // bytes, so it has a PNG's signature without its full data: looking at the start of a file is
    // not enough. The directory exists but cannot be read as a file.
    struct Case {
        std::string path;
        std::string message;
    } refused[] = {
        {"", AvatarController::NeedFileMessage},
        {dir.File("missing.png"), AvatarController::UnreadableMessage},
        {dir.path(), AvatarController::UnreadableMessage},
        {file("big.png", png + std::string(256 * 1024, '\0')), AvatarController::TooLargeMessage},
        {file("notes.png", "just text"), AvatarController::NotAPictureMessage},
        {file("cut.png", png.substr(0, 40)), AvatarController::NotAPictureMessage},
    };
    driver.Click("ProfileImage");
    driver.Frame();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        driver.Get<engine::InputField>("PictureFileField")->SetText(c.path);
        driver.Click("UploadButton");
        driver.Frame();
        EXPECT_EQ(driver.TextOf("UploadMessage"), c.message);
    }
    // None of the six refused files was sent.
    EXPECT_EQ(requests, 1);  // the guest account only

    driver.Get<engine::InputField>("PictureFileField")->SetText(file("me.png", png));
    driver.Click("UploadButton");
    // The picker closes only once the upload is accepted, so this also waits for the server's
    // answer.
    ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return !driver.IsShown("AvatarPicker"); }));
    EXPECT_EQ(lastPath, "/api/players/profile-image");
    // The file goes out byte for byte as the request body, with the token from the guest login in
    // the header.
    EXPECT_EQ(lastBody, png);
    EXPECT_EQ(lastType, "image/png");
    EXPECT_EQ(lastAuth, "Bearer tok-abc");
    ASSERT_TRUE(shown()->texture);
    EXPECT_EQ(shown()->texture->rgba, testing_support::Solid(4, 4, 9, 99, 199));
    // A special index marks an uploaded picture, so that the next start knows to ask the service
    // instead of taking one from the built-in list.
    EXPECT_EQ(Preferences::GetInt("AvatarIndex"), AvatarController::kUploaded);

    // After a restart the menu asks the service for the uploaded picture.
    restart();
    // The texture may be absent until the download ends, so it is tested before its width.
    ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return shown()->texture && shown()->texture->width == 2; }));
    EXPECT_EQ(shown()->texture->rgba, testing_support::Solid(2, 2, 1, 2, 3));
}

TEST(WebAddress, TheEnvironmentOverridesThePreferenceWhichOverridesTheDefault) {
    struct Case {
        const char* env;   // null: unset
        const char* pref;  // null: unset
        std::string url;
    } cases[] = {
        {nullptr, nullptr, "http://127.0.0.1:7650"},
        {nullptr, "http://10.1.2.3:80", "http://10.1.2.3:80"},
        {"http://127.0.0.1:9999/", "http://10.1.2.3:80", "http://127.0.0.1:9999"},
        {"", "http://h:1//", "http://h:1"},
        {nullptr, "", "http://127.0.0.1:7650"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "-") + " " + (c.pref ? c.pref : "-"));
        // A new store for each row, so a preference from the row before cannot show through.
        Preferences::OpenInMemory();
        if (c.env) setenv(WebApi::kUrlEnvironment, c.env, 1);
        else unsetenv(WebApi::kUrlEnvironment);
        if (c.pref) Preferences::SetString(WebApi::kUrlSetting, c.pref);
        WebApi::ApplyConfiguredUrl();
        EXPECT_EQ(GameManager::Instance().adminurl, c.url);
    }
    // The environment belongs to the whole process, so it is cleared for the tests that follow.
    unsetenv(WebApi::kUrlEnvironment);
}
