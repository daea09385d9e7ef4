// A paid match as the players look back on it: the service's history, and the
// relay's record fetched from the service played again to the same ranking.

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {

struct HistoryReplay : OnlineServices {
    httplib::Result Ask(const Account& a, const std::string& path) {
        httplib::Client web(web_->address());
        return web.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + a.token}});
    }
    // The relay reports as the match ends; the games may be gone before it lands.
    nlohmann::json SettledHistory(const Account& a) {
        for (int i = 0; i < 100; ++i) {
            auto reply = Ask(a, "/api/history");
            if (reply && reply->status == 200) {
                auto list = nlohmann::json::parse(reply->body)["data"]["matches"];
                if (!list.empty() && list[0]["state"] == "settled") return list;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return nlohmann::json::array();
    }
};

}  // namespace

TEST_F(HistoryReplay, TheServicesRecordOfAPaidMatchReplaysToItsRanking) {
    Account ann = Guest("Ann"), bob = Guest("Bob");
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Game({"--mode", "Classic", "--seats", "2", "--stake", "10", "--token", ann.token, "--seed", "5"}));
    games.push_back(Game({"--mode", "Classic", "--seats", "2", "--stake", "10", "--token", bob.token, "--seed", "6"}));
    ExpectSameEnd(games, 2);
    auto ranking = Ranking(games[0]->Output());
    ASSERT_EQ(ranking.size(), 2u) << games[0]->Output();

    for (const Account* who : {&ann, &bob}) {
        auto list = SettledHistory(*who);
        ASSERT_EQ(list.size(), 1u) << who->name << " " << list.dump();
        const auto& m = list[0];
        bool won = ranking[0].first == who->name;
        EXPECT_EQ(m["mode"], "Classic");
        EXPECT_EQ(m["seats"], 2);
        EXPECT_EQ(m["stake"], 10);
        EXPECT_EQ(m["place"], won ? 1 : 2) << who->name;
        EXPECT_EQ(m["points"], won ? ranking[0].second : ranking[1].second) << who->name;
        EXPECT_EQ(m["text"], won ? "Paid: 16 coins" : "No prize") << who->name;
        EXPECT_EQ(Balance(*who), 1000 - 10 + (won ? 16 : 0)) << who->name;
        ASSERT_TRUE(m["record"].get<bool>());
    }

    std::string match = SettledHistory(ann)[0]["match"];
    auto record = Ask(ann, "/api/matches/" + match + "/record");
    ASSERT_TRUE(record && record->status == 200);
    const std::string file = dir_.File("relay-record.bin");
    std::ofstream(file, std::ios::binary) << record->body;
    GameProcess verify(CROSSRACE_GAME_BIN, {"--verify", file}, {"HOME=" + dir_.path()});
    EXPECT_EQ(verify.Wait(30), 0) << verify.Output();
    GameProcess replay(CROSSRACE_GAME_BIN, {"--replay", file, "--headless"}, {"HOME=" + dir_.path()});
    EXPECT_EQ(replay.Wait(60), 0) << replay.Output();
    EXPECT_EQ(Ranking(replay.Output()), ranking) << replay.Output();
}
