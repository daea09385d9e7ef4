// Headless games signed in at different relay nodes of one directory in
// Redis: the second is sent to the first's node and both play one match.
#include "common/RedisServer.h"
#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {

struct ClusterMatch : OnlineServices {
    void SetUp() override {
        OnlineServices::SetUp();
        ASSERT_TRUE(redis_.ready()) << "redis-server did not start";
        auto node = [&](const std::string& name) {
            return std::make_unique<testing_support::ServerProcess>(
                CROSSRACE_RELAY_BIN,
                std::vector<std::string>{"--listen", "127.0.0.1:0", "--web", web_->address(), "--time-scale",
                                         std::to_string(speed_), "--service-key-file", serviceKeyFile_, "--redis",
                                         redis_.Address(), "--node", name, "--quiet"});
        };
        relay_ = node("a");
        other_ = node("b");
        ASSERT_TRUE(relay_->ready() && other_->ready()) << "a relay node did not start";
    }

    testing_support::RedisServer redis_;
    std::unique_ptr<testing_support::ServerProcess> other_;
};

}  // namespace

TEST_F(ClusterMatch, GamesOnDifferentNodesMeetByRandomJoinAndPlayToTheSameRanking) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Player("Classic", 2, "Ann", 31));
    ASSERT_TRUE(games[0]->WaitFor("in room", 20)) << games[0]->Output();
    games.push_back(GameAt(*other_, {"--mode", "Classic", "--seats", "2", "--stake", "10", "--name", "Bob", "--seed",
                                     "32"}));
    ExpectSameEnd(games, 2);
    // Bob signed in at b and played in a's room.
    EXPECT_NE(games[1]->Output().find("in room #a."), std::string::npos) << games[1]->Output();
}

TEST_F(ClusterMatch, AGuestOnAnotherNodeFindsThePrivateRoomByItsCode) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Game({"--mode", "Classic", "--seats", "2", "--stake", "50", "--name", "Host", "--seed", "33",
                          "--private-create"}));
    ASSERT_TRUE(games[0]->WaitFor("private room code ", 20)) << games[0]->Output();
    ASSERT_TRUE(games[0]->WaitFor("\n", 1));
    std::string code = LineAfter(games[0]->Output(), "private room code ");
    ASSERT_EQ(code.size(), 6u) << games[0]->Output();
    games.push_back(GameAt(*other_, {"--mode", "Classic", "--name", "Guest", "--seed", "34", "--private-join", code}));
    ExpectSameEnd(games, 2);
    EXPECT_NE(games[1]->Output().find("in room " + code), std::string::npos);
}
