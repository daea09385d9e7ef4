// Whole online matches: the real web service and relay, and headless games
// that sign in, meet in a room and play to the end.
#include <signal.h>

#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {
struct PublicMatch : OnlineServices, ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(PublicMatch, PlayersMeetInARoomAndEveryDeviceEndsAlike) {
    int seats = GetParam();
    std::vector<std::unique_ptr<GameProcess>> games;
    // The first one makes the room, the others find it.
    games.push_back(Player("Classic", seats, "Ann", 1));
    ASSERT_TRUE(games[0]->WaitFor("in room", 20)) << games[0]->Output();
    const char* names[] = {"Ann", "Bob", "Cyd", "Dee"};
    for (int i = 1; i < seats; ++i) games.push_back(Player("Classic", seats, names[i], i + 1));
    ExpectSameEnd(games, static_cast<std::size_t>(seats));
    EXPECT_NE(games[0]->Output().find("seats: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Seats, PublicMatch, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Seats"; });

struct OnlineMatch : OnlineServices {};

TEST_F(OnlineMatch, FriendsMeetInAPrivateRoomByItsCode) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Game({"--mode", "Classic", "--seats", "2", "--stake", "50", "--name", "Host", "--seed", "3",
                          "--private-create"}));
    ASSERT_TRUE(games[0]->WaitFor("private room code ", 20)) << games[0]->Output();
    ASSERT_TRUE(games[0]->WaitFor("\n", 1));
    std::string code = LineAfter(games[0]->Output(), "private room code ");
    ASSERT_EQ(code.size(), 6u) << games[0]->Output();
    // A public player with the same settings never lands in it.
    auto stranger = Player("Classic", 2, "Stranger", 9);
    ASSERT_TRUE(stranger->WaitFor("in room", 20)) << stranger->Output();
    games.push_back(Game({"--mode", "Classic", "--name", "Guest", "--seed", "4", "--private-join", code}));
    ExpectSameEnd(games, 2);
    EXPECT_EQ(Ranking(stranger->Output()).size(), 0u);
    EXPECT_NE(games[1]->Output().find("in room " + code), std::string::npos);
}

TEST_F(OnlineMatch, APlayerKilledMidMatchLeavesTheRoomAndTheOthersFinish) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Player("Classic", 4, "Ann", 11));
    ASSERT_TRUE(games[0]->WaitFor("in room", 20)) << games[0]->Output();
    const char* names[] = {"Ann", "Bob", "Cyd", "Dee"};
    for (int i = 1; i < 4; ++i) games.push_back(Player("Classic", 4, names[i], 11 + i));
    // Mid-match: a few moves in, with no warning to anyone.
    ASSERT_TRUE(games[2]->WaitFor("digest  12 ", kMatchSeconds)) << games[2]->Output();
    games[2]->Kill();
    games.erase(games.begin() + 2);
    ExpectSameEnd(games, 4);  // the one who left is ranked too
    auto ranking = Ranking(games[0]->Output());
    ASSERT_EQ(ranking.size(), 4u);
    EXPECT_EQ(ranking.back(), (std::pair<std::string, int>{"Cyd", 0})) << games[0]->Output();
}

// A device that stays connected but never plays: the relay's clock counts its
// missed turns, the third puts its seat out, and the others play to the end.
// The idle device sees the same match and the same ranking, without its seat.
TEST_F(OnlineMatch, ASeatWhoseDeviceNeverPlaysIsTimedOutAndTheOthersFinish) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Player("Classic", 4, "Ann", 51));
    ASSERT_TRUE(games[0]->WaitFor("in room", 20)) << games[0]->Output();
    games.push_back(Player("Classic", 4, "Bob", 52));
    games.push_back(Player("Classic", 4, "Cyd", 53));
    games.push_back(Game({"--mode", "Classic", "--seats", "4", "--stake", "10", "--name", "Idle", "--seed", "54",
                          "--idle"}));
    ExpectSameEnd(games, 3);
    for (auto& g : games) {
        EXPECT_NE(g->Output().find("Idle missed three turns"), std::string::npos) << g->Output();
        for (const auto& [name, points] : Ranking(g->Output())) EXPECT_NE(name, "Idle");
    }
}

// Terminate ends at the first turn change after its clock ran out: each device
// reaches that turn change at its own moment, and all of them must end there.
TEST_F(OnlineMatch, ATerminateMatchEndsOnItsClockAtTheSameMoveOnEveryDevice) {
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Player("Terminate", 2, "Ann", 21));
    ASSERT_TRUE(games[0]->WaitFor("in room", 20)) << games[0]->Output();
    games.push_back(Player("Terminate", 2, "Bob", 22));
    ExpectSameEnd(games, 2);
}

TEST_F(OnlineMatch, ABadTokenIsRefusedWithTheReason) {
    auto game = Game({"--mode", "Classic", "--seats", "2", "--token", "not-a-token-of-anyone", "--seed", "5"});
    EXPECT_EQ(game->Wait(30), 1);
    EXPECT_NE(game->Output().find("Your sign-in was not accepted"), std::string::npos) << game->Output();
    EXPECT_EQ(game->Output().find("in room"), std::string::npos);
}
