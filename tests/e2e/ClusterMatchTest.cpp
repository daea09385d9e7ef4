// Headless games signed in at different relay nodes of one directory in
// Redis: the second is sent to the first's node and both play one match.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/RedisServer.h"
#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {

struct ClusterMatch : OnlineServices {
    void SetUp() override {
        // A match whose node died is refunded soon after its stakes.
        webArgs_ = {"--refund-grace", "3"};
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

// Through the lobby's screens: Bob, signed in at b, is sent to Ann's room on a.
// Then a dies mid-match: the match on b plays to its end, and the stakes paid
// on a come back once.
TEST_F(ClusterMatch, APaidMatchOnAKilledNodeIsRefundedOnceAndTheOtherNodesMatchPlaysOn) {
    constexpr long long kStartingBalance = 1000;
    Account ann = Guest("Ann"), bob = Guest("Bob");
    auto lobby = [&](const testing_support::ServerProcess& node, const Account& a, int seed) {
        return GameAt(node, {"--lobby", "--mode", "Classic", "--seats", "2", "--stake", "10", "--token", a.token,
                             "--seed", std::to_string(seed)});
    };
    auto onA = lobby(*relay_, ann, 41);
    ASSERT_TRUE(onA->WaitFor("in a room", 20)) << onA->Output();
    auto fromB = lobby(*other_, bob, 42);
    ASSERT_TRUE(fromB->WaitFor("digest  12 ", kMatchSeconds)) << fromB->Output();
    ASSERT_EQ(Balance(ann), kStartingBalance - 10);
    ASSERT_EQ(Balance(bob), kStartingBalance - 10);

    std::vector<std::unique_ptr<GameProcess>> onB;
    onB.push_back(GameAt(*other_, {"--mode", "Classic", "--seats", "2", "--stake", "0", "--name", "Cyd", "--seed", "43"}));
    ASSERT_TRUE(onB[0]->WaitFor("in room", 20)) << onB[0]->Output();
    onB.push_back(GameAt(*other_, {"--mode", "Classic", "--seats", "2", "--stake", "0", "--name", "Dee", "--seed", "44"}));
    ASSERT_TRUE(onB[1]->WaitFor("digest  2 ", kMatchSeconds)) << onB[1]->Output();

    relay_->Stop(SIGKILL);
    onA->Kill();
    fromB->Kill();
    // One match: Ann's board and Bob's went through the same moves.
    auto annBoards = Digests(onA->Output()), bobBoards = Digests(fromB->Output());
    ASSERT_GE(std::min(annBoards.size(), bobBoards.size()), 12u) << fromB->Output();
    EXPECT_TRUE(std::equal(bobBoards.begin(), bobBoards.begin() + 12, annBoards.begin())) << fromB->Output();
    ExpectSameEnd(onB, 2);
    for (const Account* a : {&ann, &bob}) {
        for (int i = 0; i < 100 && Balance(*a) != kStartingBalance; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Balance(*a), kStartingBalance) << a->name << "'s stake did not come back once";
    }
}
