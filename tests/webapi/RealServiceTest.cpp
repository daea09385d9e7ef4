#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "common/LocalServer.h"
#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "common/ServerProcess.h"
#include "common/StepUntil.h"
#include "common/TempDir.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Image.h"
#include "scenes/SceneNames.h"
#include "shell/TokenKeeper.h"
#include "shell/WebAccount.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"
#include "webapi/WebApi.h"
#include "webapi/loadbanner.h"

using namespace crossrace;
using engine::Preferences;
using testing_support::StepUntil;

namespace {

// The game against the real crossrace-web on a free loopback port with a
// database of its own.
struct RealService : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ServerProcess> service;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    std::vector<std::string> serviceArgs;  // beyond the address and the database

    void SetUp() override {
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", dir.File("web.db")};
        args.insert(args.end(), serviceArgs.begin(), serviceArgs.end());
        service = std::make_unique<testing_support::ServerProcess>(CROSSRACE_WEB_PROGRAM, args);
        ASSERT_TRUE(service->ready()) << "crossrace-web did not start";
        ASSERT_TRUE(Preferences::Open(dir.File("preferences.json")));
        setenv(WebApi::kUrlEnvironment, service->address().c_str(), 1);
        scenes::RegisterAllScenes();
    }
    void TearDown() override {
        unsetenv(WebApi::kUrlEnvironment);
        // A polite stop waits out the keep-alive of the game's idle
        // connection (5 s); nothing here needs the service's clean exit.
        service->Stop(SIGKILL);
    }

    long long Balance() {
        httplib::Client c("127.0.0.1", service->port());
        auto r = c.Get("/api/players/balance", {{"Authorization", "Bearer " + Preferences::GetString("token")}});
        if (!r || r->status != 200) return -1;
        return nlohmann::json::parse(r->body)["data"]["balance"].get<long long>();
    }
    // What the service's own check says of a token: the player id, or the status.
    std::string Check(const std::string& token) {
        httplib::Client c("127.0.0.1", service->port());
        auto r = c.Get("/api/auth/check", {{"Authorization", "Bearer " + token}});
        if (!r) return "no reply";
        if (r->status != 200) return std::to_string(r->status);
        return nlohmann::json::parse(r->body)["data"]["player_id"].get<std::string>();
    }
    nlohmann::json Post(const std::string& path, const std::string& token, const httplib::Params& form = {}) {
        httplib::Client c("127.0.0.1", service->port());
        auto r = c.Post(path, {{"Authorization", "Bearer " + token}}, form);
        if (!r) return nullptr;
        auto json = nlohmann::json::parse(r->body, nullptr, false);
        json["status"] = r->status;
        return json;
    }
    void GuestLogin(const std::string& name) {
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kLogin);
        driver.Type("NameField", name);
        driver.Click("GuestButton");
        ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kMenu; }));
        driver.Frame();
    }
};

}  // namespace

TEST_F(RealService, AGuestLoginKeepsTheAccountAndTheMenuShowsItWithTheBanners) {
    GuestLogin("Ana");
    std::string id = Preferences::GetString("playerid");
    std::string token = Preferences::GetString("token");
    EXPECT_TRUE(std::regex_match(id, std::regex("[a-z0-9]{8,32}"))) << id;
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(Preferences::GetString("login"), "yes");
    EXPECT_EQ(GameManager::Instance().MyPlayFabId, id);
    EXPECT_EQ(driver.TextOf("PlayerName"), "Ana");

    // The token is the service's: its own check names the same player.
    httplib::Client c("127.0.0.1", service->port());
    auto check = c.Get("/api/auth/check", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(check);
    ASSERT_EQ(check->status, 200);
    EXPECT_EQ(nlohmann::json::parse(check->body)["data"]["player_id"], id);

    ASSERT_TRUE(StepUntil(engine, [&] { return driver.TextOf("Balance") == "1000 coins"; }));
    for (const char* name : {"Banner1", "Banner2"}) {
        SCOPED_TRACE(name);
        auto* banner = driver.Get<loadbanner>(name);
        ASSERT_TRUE(StepUntil(engine, [&] { return banner->player_image != nullptr; }));
        EXPECT_GT(banner->sprites->width, 0);
        EXPECT_EQ(driver.Get<engine::Image>(name)->sprite, banner->player_image);
    }
    // The player's own picture is the service's default one until uploaded.
    engine::SpriteRef placed;
    engine.CreateObject("Lobby")->AddComponent<engine::Component>()->StartCoroutine(
        WebApi::getphoto(id, [&](engine::SpriteRef s) { placed = s; }, nullptr));
    ASSERT_TRUE(StepUntil(engine, [&] { return placed != nullptr; }));
    EXPECT_GT(placed->texture->width, 0);
}

TEST_F(RealService, ARegistrationWhoseReplyIsLostDebitsOnce) {
    GuestLogin("Bea");
    ASSERT_EQ(Balance(), 1000);

    // Between the game and the service: passes every request on, but holds
    // the first reply back past the game's time-out, as a dropped line would.
    testing_support::LocalServer relay;
    std::atomic<int> forwarded{0};
    std::string lastReply;
    relay.server().Post(WebApi::kRegistrationPath, [&](const httplib::Request& req, httplib::Response& res) {
        httplib::Client c("127.0.0.1", service->port());
        auto r = c.Post(WebApi::kRegistrationPath, {{"Authorization", req.get_header_value("Authorization")}},
                        req.body, "application/x-www-form-urlencoded");
        if (r) lastReply = r->body;
        if (++forwarded == 1) std::this_thread::sleep_for(std::chrono::milliseconds(700));
        res.status = r ? r->status : 502;
        res.set_content(r ? r->body : "", "application/json");
    });
    relay.Start();
    GameManager::Instance().adminurl = relay.Url();
    engine::http::Client::Instance().SetTimeout(0.3);

    auto* temp = TempGameManager::instance;
    ASSERT_NE(temp, nullptr);
    temp->numberOfPlayers = 4;
    temp->betAmount = 50;
    GameManager::Instance().isPlayWithBots = false;
    engine.CreateObject("PrizeTable")->AddComponent<CurrentRoomInfoController>();
    // Only the first transfer has the short time-out, so that a slow machine
    // cannot lose the second reply too.
    engine::http::Client::Instance().SetTimeout(engine::http::Client::kDefaultTimeout);
    ASSERT_TRUE(StepUntil(engine, [&] { return log.Has("success"); }, 10));

    EXPECT_EQ(forwarded, 2);
    EXPECT_EQ(log.CountPrefix("Operation timed out"), 1);
    EXPECT_EQ(Balance(), 950);
    // The service read the form as the game meant it.
    auto data = nlohmann::json::parse(lastReply, nullptr, false)["data"];
    EXPECT_EQ(data["play_amount"], 50);
    EXPECT_EQ(data["use_of"], "register");
    EXPECT_EQ(data["notes"], "debited for 4 player match registration");
}

TEST_F(RealService, WithoutATokenTheServiceRefusesOnceAndNothingIsDebited) {
    GuestLogin("Cai");
    std::string token = Preferences::GetString("token");
    Preferences::DeleteKey("token");
    auto* temp = TempGameManager::instance;
    ASSERT_NE(temp, nullptr);
    temp->numberOfPlayers = 2;
    temp->betAmount = 10;
    engine.CreateObject("PrizeTable")->AddComponent<CurrentRoomInfoController>();
    ASSERT_TRUE(StepUntil(engine, [&] { return log.CountPrefix("HTTP status 401") == 1; }));
    engine.Advance(60);
    EXPECT_EQ(log.CountPrefix("HTTP status 401"), 1);
    EXPECT_FALSE(log.Has("success"));
    Preferences::SetString("token", token);
    EXPECT_EQ(Balance(), 1000);
}

TEST_F(RealService, AGuestGivenANameAndPasswordKeepsItsCoinsAndSignsOutWithoutAWarning) {
    GuestLogin("Eva");
    std::string id = Preferences::GetString("playerid");
    {
        httplib::Client c("127.0.0.1", service->port());
        auto r = c.Post("/api/tournament/registration",
                        {{"Authorization", "Bearer " + Preferences::GetString("token")}},
                        "player_id=" + id + "&play_amount=40&use_of=register&request_id=upgrade-test", "application/x-www-form-urlencoded");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    }
    ASSERT_EQ(Balance(), 960);

    driver.Click("AccountButton");
    ASSERT_TRUE(driver.IsShown("GuestSignOut"));
    driver.Click("GuestSignOut/Panel/UpgradeButton");
    ASSERT_FALSE(driver.IsShown("GuestSignOut"));
    ASSERT_TRUE(driver.IsShown("GuestUpgrade"));
    // The form starts from the guest's own name, "Eva".
    driver.Type("GuestUpgrade/Panel/NameField", "ngelina");
    driver.Type("GuestUpgrade/Panel/PasswordField", "secret12");
    driver.Click("GuestUpgrade/Panel/KeepAccountButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return Preferences::GetString("guest").empty(); }));
    driver.Frame();
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(Preferences::GetString("login"), "yes");
    EXPECT_EQ(Preferences::GetString("playerid"), id);
    EXPECT_EQ(Balance(), 960);
    EXPECT_EQ(driver.TextOf("Profile/PlayerName"), "Evangelina");

    // A named account signs out at once, and signs back in to the same coins.
    driver.Click("AccountButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kLogin; }));
    driver.Frame();
    EXPECT_FALSE(IsSignedIn());
    // The login offers the name kept.
    driver.Type("PasswordField", "secret12");
    driver.Click("SignInButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kMenu; }))
        << driver.TextOf("Message");
    EXPECT_EQ(Preferences::GetString("playerid"), id);
    EXPECT_EQ(Balance(), 960);
}

// Back in the menu after a paid online match, the records still hold its
// stake; a match against the computer or friends on this device costs nothing.
TEST_F(RealService, MatchesOnThisDeviceNeverTouchTheWallet) {
    GuestLogin("Dan");
    ASSERT_EQ(Balance(), 1000);
    for (const char* opener : {"PlayVsComputerButton", "PlayWithFriendsButton", "PlayVsComputerButton"}) {
        SCOPED_TRACE(opener);
        TempGameManager::instance->betAmount = 10;
        GameManager::Instance().isPlayWithBots = false;
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
        driver.Click(opener);
        driver.Click("OfflineGamePlaySelection/PlayButton");
        ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kOfflinePlay; }));
        engine.Advance(2);
        EXPECT_EQ(driver.TextOf("TopBar/Prize"), "");
        EXPECT_FALSE(driver.IsShown("TopBar/TournamentPanel/Prize 1st"));
    }
    EXPECT_EQ(engine::http::Client::Instance().InFlight(), 0u);
    EXPECT_FALSE(log.Has("success"));
    EXPECT_EQ(Balance(), 1000);
}

// A token kept from an earlier run is renewed at start: the new one is the
// service's, for the same player, and ends no sooner than the old one.
TEST_F(RealService, AtStartTheKeptTokenIsRenewedForANewOneThatWorks) {
    auto guest = Post("/api/accounts/guest", "", {{"name", "Eva"}});
    ASSERT_EQ(guest["status"], 200);
    const auto& data = guest["data"];
    std::string old = data["token"], id = data["player_id"];
    Preferences::SetString("token", old);
    Preferences::SetString("playerid", id);
    Preferences::SetString(WebAccount::kExpiresKey, std::to_string(data["expires_at"].get<long long>()));
    Preferences::SetString("login", "yes");

    engine.LoadSceneNow(scenes::kStart);
    ASSERT_TRUE(StepUntil(engine, [&] { return Preferences::GetString("token") != old; }));
    std::string renewed = Preferences::GetString("token");
    EXPECT_EQ(Check(renewed), id);
    EXPECT_EQ(Preferences::GetString("playerid"), id);
    EXPECT_GE(std::stoll(Preferences::GetString(WebAccount::kExpiresKey)), data["expires_at"].get<long long>());
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_FALSE(log.Has(old)) << "a token was logged";
    EXPECT_FALSE(log.Has(renewed)) << "a token was logged";
}

// Tokens that live a day and ten minutes: the keeper renews ten minutes in,
// not before.
struct ShortTokens : RealService {
    static constexpr double kLifetime = TokenKeeper::kRenewAhead + 600;
    ShortTokens() { serviceArgs = {"--token-lifetime", std::to_string(static_cast<int>(kLifetime))}; }
};

TEST_F(ShortTokens, ADayBeforeItEndsTheTokenIsRenewed) {
    GuestLogin("Fay");
    std::string first = Preferences::GetString("token");
    long long firstEnd = std::stoll(Preferences::GetString(WebAccount::kExpiresKey));
    engine.Advance(590);
    driver.Frame();
    EXPECT_EQ(Preferences::GetString("token"), first);
    engine.Advance(20);
    ASSERT_TRUE(StepUntil(engine, [&] { return Preferences::GetString("token") != first; }));
    EXPECT_EQ(Check(Preferences::GetString("token")), Preferences::GetString("playerid"));
    EXPECT_GE(std::stoll(Preferences::GetString(WebAccount::kExpiresKey)), firstEnd);
}

// The service no longer knows the token (it was signed out elsewhere): the
// next call that carries it forgets it and goes to the login, which says why.
TEST_F(RealService, ARefusedTokenIsForgottenAndLeadsToTheLogin) {
    GuestLogin("Gus");
    ASSERT_TRUE(StepUntil(engine, [&] { return driver.TextOf("Balance") == "1000 coins"; }));
    ASSERT_EQ(Post("/api/accounts/logout-everywhere", Preferences::GetString("token"))["status"], 200);

    engine.LoadSceneNow(scenes::kMenu);  // asks for the balance again
    ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kLogin; }));
    driver.Frame();
    EXPECT_FALSE(Preferences::HasKey("token"));
    EXPECT_FALSE(Preferences::HasKey(WebAccount::kExpiresKey));
    EXPECT_FALSE(Preferences::HasKey("login"));
    EXPECT_EQ(driver.TextOf("Message"), TokenKeeper::ExpiredMessage);
    // Said once: the login shown again later starts with a clear line.
    engine.LoadSceneNow(scenes::kLogin);
    driver.Frame();
    EXPECT_EQ(driver.TextOf("Message"), "");
}

// Signing out retires the token on the service; with the service gone the
// token is forgotten all the same.
TEST_F(RealService, SigningOutRetiresTheTokenOnTheService) {
    for (bool serviceUp : {true, false}) {
        SCOPED_TRACE(serviceUp ? "service up" : "service down");
        std::string name = serviceUp ? "Hal" : "Ida";
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kLogin);
        driver.Type("NameField", name);
        driver.Type("PasswordField", "secret1");
        driver.Click("CreateAccountButton");
        ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kMenu; }));
        driver.Frame();
        std::string token = Preferences::GetString("token");
        ASSERT_EQ(Check(token), Preferences::GetString("playerid"));
        if (!serviceUp) service->Stop(SIGKILL);

        driver.Click("AccountButton");
        driver.Frame();
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
        EXPECT_FALSE(Preferences::HasKey("token"));
        EXPECT_FALSE(Preferences::HasKey("login"));
        if (serviceUp) {
            ASSERT_TRUE(StepUntil(engine, [&] { return log.Has("signed out on the service"); }));
            EXPECT_EQ(Check(token), "401");
        } else {
            ASSERT_TRUE(StepUntil(engine, [&] { return log.CountPrefix("logout: ") == 1; }, 15));
            EXPECT_EQ(engine.ActiveSceneName(), scenes::kLogin);
        }
    }
}
