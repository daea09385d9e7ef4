#include "e2e/OnlineServices.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {

void OnlineServices::SetUp() {
    // The relay reports paid matches to the web service with a key both know.
    const std::string key = serviceKeyFile_ = dir_.File("service.key");
    std::ofstream(key) << "e2e-service-key-shared-by-relay-and-web\n";
    std::vector<std::string> webArgs{"--listen", "127.0.0.1:0", "--db", dir_.File("web.db"), "--service-key-file", key};
    webArgs.insert(webArgs.end(), webArgs_.begin(), webArgs_.end());
    web_ = std::make_unique<testing_support::ServerProcess>(CROSSRACE_WEB_BIN, webArgs);
    ASSERT_TRUE(web_->ready()) << "crossrace-web did not start";
    relay_ = std::make_unique<testing_support::ServerProcess>(
        CROSSRACE_RELAY_BIN, std::vector<std::string>{"--listen", "127.0.0.1:0", "--web", web_->address(),
                                                      "--time-scale", std::to_string(speed_), "--service-key-file", key,
                                                      "--quiet"});
    ASSERT_TRUE(relay_->ready()) << "crossrace-relay did not start";
}

std::unique_ptr<GameProcess> OnlineServices::Game(const std::vector<std::string>& args) {
    return GameAt(*relay_, args);
}

std::unique_ptr<GameProcess> OnlineServices::GameAt(const testing_support::ServerProcess& relay,
                                                    const std::vector<std::string>& args) {
    std::string home = dir_.File("game" + std::to_string(++games_));
    std::filesystem::create_directories(home);
    std::vector<std::string> all{"--headless", "--online", "--speed", std::to_string(speed_), "--autopilot"};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<GameProcess>(
        CROSSRACE_GAME_BIN, all,
        std::vector<std::string>{"HOME=" + home, "XDG_DATA_HOME=" + home, "XDG_STATE_HOME=" + home,
                                 "CROSSRACE_WEB_URL=" + web_->address(), "CROSSRACE_RELAY=" + relay.address()});
}

std::unique_ptr<GameProcess> OnlineServices::Player(const std::string& mode, int seats, const std::string& name,
                                                    int seed) {
    return Game({"--mode", mode, "--seats", std::to_string(seats), "--stake", "10", "--name", name, "--seed",
                 std::to_string(seed)});
}

Account OnlineServices::Guest(const std::string& name) {
    httplib::Client web(web_->address());
    auto reply = web.Post("/api/accounts/guest", httplib::Params{{"name", name}});
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply) return {name, ""};
    return {name, nlohmann::json::parse(reply->body)["data"]["token"].get<std::string>()};
}

long long OnlineServices::Balance(const Account& a) {
    httplib::Client web(web_->address());
    auto reply = web.Get("/api/players/balance", httplib::Headers{{"Authorization", "Bearer " + a.token}});
    if (!reply || reply->status != 200) return -1;
    return nlohmann::json::parse(reply->body)["data"]["balance"].get<long long>();
}

std::vector<std::pair<std::string, int>> Ranking(const std::string& output) {
    std::vector<std::pair<std::string, int>> ranking;
    // Without the heading rfind gives npos, which min turns into the output's size, so substr
    // yields an empty text instead of throwing.
    std::istringstream in(output.substr(std::min(output.size(), output.rfind("\nranking\n"))));
    std::string line;
    // "  1  Ann  57 points  prize 20" gives ("Ann", 57); a name with a space in it would not
    // match.
    static const std::regex card(R"(^\s+\d+\s+(\S+)\s+(\d+) points\s+prize .*$)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, card)) ranking.emplace_back(m[1], std::stoi(m[2]));
    }
    return ranking;
}

std::vector<std::string> Digests(const std::string& output) {
    std::vector<std::string> digests;
    std::istringstream in(output);
    std::string line;
    static const std::regex digest(R"(^\s*[\d.]+\s+digest\s+(\d+ [0-9a-f]+)$)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, digest)) digests.push_back(m[1]);
    }
    return digests;
}

void ExpectSameEnd(std::vector<std::unique_ptr<GameProcess>>& games, std::size_t seats) {
    std::vector<std::string> outputs;
    for (auto& g : games) {
        EXPECT_EQ(g->Wait(kMatchSeconds), 0) << g->Output();
        // Every roll seen followed from the seed the relay revealed.
        EXPECT_EQ(g->Output().find("do not match the relay's seed"), std::string::npos) << g->Output();
        outputs.push_back(g->Output());
    }
    auto ranking = Ranking(outputs[0]);
    auto digests = Digests(outputs[0]);
    EXPECT_EQ(ranking.size(), seats) << outputs[0];
    EXPECT_GT(digests.size(), 20u) << outputs[0];
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        EXPECT_EQ(Ranking(outputs[i]), ranking) << "game " << i;
        EXPECT_EQ(Digests(outputs[i]), digests) << "game " << i;
    }
}

// Gives an empty text when no line matches. An unfinished last line counts too, so wait for its
// newline when the game is still running.
std::string LineAfter(const std::string& output, const std::string& prefix) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return {};
}

}  // namespace e2e
