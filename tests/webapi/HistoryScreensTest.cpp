// The menu's History, Replay, Leaderboard and statistics against the real
// crossrace-web, with matches reported as a relay reports them; the pictures
// go to the screens folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "common/ServerProcess.h"
#include "common/StepUntil.h"
#include "common/TempDir.h"
#include "match/MatchRecord.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/wire/RelayRecord.h"
#include "platform/sdl/Offscreen.h"
#include "scenes/SceneNames.h"
#include "shell/HistoryController.h"
#include "webapi/WebApi.h"

using namespace crossrace;
using engine::Preferences;
using testing_support::StepUntil;
namespace wire = engine::room::wire;

namespace {

const std::string kKey = "relay-and-web-share-this-key-0123456789";

struct HistoryScreens : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ServerProcess> service;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};
    std::string me, bob, bobToken;

    void SetUp() override {
        std::ofstream(dir.File("service.key")) << kKey << "\n";
        service = std::make_unique<testing_support::ServerProcess>(
            CROSSRACE_WEB_PROGRAM, std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", dir.File("web.db"),
                                                            "--service-key-file", dir.File("service.key")});
        ASSERT_TRUE(service->ready()) << "crossrace-web did not start";
        ASSERT_TRUE(Preferences::Open(dir.File("preferences.json")));
        setenv(WebApi::kUrlEnvironment, service->address().c_str(), 1);
        scenes::RegisterAllScenes();
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        driver.Type("NameField", "Ana");
        driver.Click("GuestButton");
        ASSERT_TRUE(StepUntil(engine, [&] { return engine.ActiveSceneName() == scenes::kMenu; }));
        me = Preferences::GetString("playerid");
        auto guest =
            httplib::Client("127.0.0.1", service->port()).Post("/api/accounts/guest", httplib::Params{{"name", "Bob"}});
        ASSERT_TRUE(guest && guest->status == 200);
        auto data = nlohmann::json::parse(guest->body)["data"];
        bob = data["player_id"];
        bobToken = data["token"];
    }
    void TearDown() override {
        HistoryController::playRecord = nullptr;
        unsetenv(WebApi::kUrlEnvironment);
        service->Stop(SIGKILL);
    }

    void Stake(const std::string& player, const std::string& token, const std::string& match) {
        auto r = httplib::Client("127.0.0.1", service->port())
                     .Post("/api/tournament/registration", {{"Authorization", "Bearer " + token}},
                           httplib::Params{{"player_id", player},
                                           {"play_amount", "10"},
                                           {"request_id", match.substr(0, 8)},
                                           {"room", "#1"},
                                           {"match", match}});
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    }
    // A paid two-seat Classic match of Ana and Bob, reported by its relay.
    void Played(const std::string& match, bool anaWins, bool withRecord) {
        Stake(me, Preferences::GetString("token"), match);
        Stake(bob, bobToken, match);
        std::vector<std::string> seats = me < bob ? std::vector{me, bob} : std::vector{bob, me};
        int ana = seats[0] == me ? 0 : 1;
        int winner = anaWins ? ana : 1 - ana;
        std::string record(wire::kRecordMagic);
        wire::MatchSeats announced{"Classic", {}, -1, 15, match};
        for (auto& s : seats) announced.seats.push_back({s, s == me ? "Ana" : "Bob", false});
        wire::AppendRecordEntry(record, 10, announced);
        wire::AppendRecordEntry(record, 16, wire::Event{22, engine::room::Table{{"turn", seats[winner]}}, 0});
        wire::AppendRecordEntry(
            record, 90,
            wire::MatchEnded{
                {winner, 1 - winner}, {winner == 0 ? 400 : 150, winner == 1 ? 400 : 150}, std::string(64, '0')});
        httplib::Params form{{"room", "#1"},
                             {"stake", "10"},
                             {"seats", seats[0] + "," + seats[1]},
                             {"ranking", std::to_string(winner) + "," + std::to_string(1 - winner)},
                             {"points", winner == 0 ? "400,150" : "150,400"},
                             {"mode", "Classic"},
                             {"digest", wire::RecordDigest(record)}};
        if (withRecord) form.emplace("record", wire::RecordForReport(record));
        auto r = httplib::Client("127.0.0.1", service->port())
                     .Post(("/internal/matches/" + match + "/result").c_str(), {{"X-Service-Key", kKey}}, form);
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    }
    void Picture(const std::string& name) {
        engine::sdl::Offscreen picture(1080, 1920);
        ASSERT_TRUE(picture.ok()) << picture.error();
        picture.Draw(engine);
        std::filesystem::create_directories(CROSSRACE_SCREENS_DIR);
        ASSERT_TRUE(picture.SavePng(std::string(CROSSRACE_SCREENS_DIR) + "/" + name + ".png")) << picture.error();
    }
};

}  // namespace

TEST_F(HistoryScreens, HistoryListsTheMatchesAndReplayHandsTheRelaysRecordToTheWindow) {
    Played(std::string(64, 'a'), true, true);
    Played(std::string(64, 'b'), false, false);
    driver.Click("HistoryButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return !driver.TextOf("History/Row1/Summary").empty(); }))
        << driver.TextOf("History/Status");
    // Newest first; only a match with the relay's record offers Replay.
    EXPECT_NE(driver.TextOf("History/Row0/Summary").find("Classic, 2 seats, stake 10"), std::string::npos);
    EXPECT_EQ(driver.TextOf("History/Row0/Details"), "2nd, 150 points  -  No prize");
    EXPECT_EQ(driver.TextOf("History/Row1/Details"), "1st, 400 points  -  Paid: 16 coins");
    EXPECT_FALSE(driver.IsShown("History/Row0/Replay"));
    EXPECT_TRUE(driver.IsShown("History/Row1/Replay"));
    EXPECT_FALSE(driver.IsShown("History/Row2"));
    Picture("history");

    std::string played;
    HistoryController::playRecord = [&](const std::string& file) {
        played = file;
        return true;
    };
    driver.Click("History/Row1/Replay");
    ASSERT_TRUE(StepUntil(engine, [&] { return !played.empty(); })) << driver.TextOf("History/Status");
    std::ifstream in(played);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto record = MatchRecord::Parse(text.str(), error);
    ASSERT_TRUE(record) << error << "\n" << text.str();
    EXPECT_EQ(record->me, me) << "the viewer's own board";
    ASSERT_TRUE(record->ranking);
    EXPECT_EQ(record->ranking->front().name, "Ana");
    EXPECT_EQ(record->commitment, std::string(64, 'a'));
    std::filesystem::remove_all(std::filesystem::path(played).parent_path());
}

TEST_F(HistoryScreens, LeaderboardAndStatisticsFollowTheAccount) {
    Played(std::string(64, 'a'), true, false);
    Played(std::string(64, 'b'), true, false);
    Played(std::string(64, 'c'), false, false);
    driver.Click("LeaderboardButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return !driver.TextOf("Leaderboard/Own").empty(); }))
        << driver.TextOf("Leaderboard/Status");
    EXPECT_EQ(driver.TextOf("Leaderboard/Leader0"), "1.  Ana  -  32 coins");
    EXPECT_EQ(driver.TextOf("Leaderboard/Leader1"), "2.  Bob  -  16 coins");
    EXPECT_EQ(driver.TextOf("Leaderboard/Own"), "You: place 1 with 32 coins");
    Picture("leaderboard");

    // The menu's statistics add the online matches the service counted to the offline ones kept here.
    Preferences::SetInt("win", 3);
    engine.LoadScene(scenes::kMenu);
    driver.Frame();
    driver.Click("SettingsButton");
    ASSERT_TRUE(StepUntil(engine, [&] { return driver.TextOf("SoundSettings/Wins") == "5"; }))
        << driver.TextOf("SoundSettings/Wins");
    EXPECT_EQ(driver.TextOf("SoundSettings/Losses"), "1");
    EXPECT_EQ(driver.TextOf("SoundSettings/Total"), "6");
}
