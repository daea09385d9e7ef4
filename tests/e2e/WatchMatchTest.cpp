// A third game watches a private room's match by its code, from the middle of
// the match to its end, without a seat: its board is every move the players'
// board, and the players' match is the one it would have been without it.

#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {
struct WatchMatch : OnlineServices {};
}  // namespace

TEST_F(WatchMatch, AWatcherJoiningMidMatchSeesThePlayersBoardAfterEveryMove) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Game({"--mode", "Classic", "--seats", "2", "--stake", "10", "--name", "Ann", "--seed", "5",
                          "--private-create"}));
    ASSERT_TRUE(games[0]->WaitFor("private room code ", 20)) << games[0]->Output();
    ASSERT_TRUE(games[0]->WaitFor("\n", 1));
    std::string code = LineAfter(games[0]->Output(), "private room code ");
    games.push_back(Game({"--mode", "Classic", "--name", "Bob", "--seed", "6", "--private-join", code}));
    ASSERT_TRUE(games[0]->WaitFor("digest  12 ", kMatchSeconds)) << games[0]->Output();

    // The mode it is given is not the match's: the relay's seats say which.
    auto watcher = Game({"--mode", "Raid", "--name", "Cyd", "--seed", "7", "--watch", code});
    ExpectSameEnd(games, 2);
    ASSERT_EQ(watcher->Wait(kMatchSeconds), 0) << watcher->Output();
    const std::string watched = watcher->Output();
    EXPECT_NE(watched.find("watching room " + code), std::string::npos) << watched;
    EXPECT_EQ(Ranking(watched), Ranking(games[0]->Output())) << watched;

    // Its digests, the catch-up's first, are the players' from where it came in.
    auto all = Digests(games[0]->Output());
    auto seen = Digests(watched);
    ASSERT_FALSE(seen.empty()) << watched;
    ASSERT_LE(seen.size(), all.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), all.end() - static_cast<std::ptrdiff_t>(seen.size()))) << watched;
    EXPECT_GE(std::stoi(seen.front()), 12) << "numbered as the match counts its moves";
    EXPECT_EQ(watched.find("do not match the relay's seed"), std::string::npos) << watched;
}
