// Whole online matches reached through the menu and the lobby's screens:
// headless games that click the lobby's buttons as a person would, against
// the real web service and relay.

#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {
constexpr int kStartingBalance = 1000;

struct LobbyMatch : OnlineServices {
    // A player who goes through the lobby to a public match.
    std::unique_ptr<GameProcess> Lobby(const Account& a, int seats, const std::string& stake, int seed,
                                       std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--lobby", "--mode", "Classic", "--seats", std::to_string(seats), "--stake",
                                      stake, "--token", a.token, "--seed", std::to_string(seed)};
        args.insert(args.end(), more.begin(), more.end());
        return Game(args);
    }
    // The registration is sent as the match starts; its reply may come late.
    void ExpectBalance(const Account& a, long long expected) {
        for (int i = 0; i < 50 && Balance(a) != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Balance(a), expected) << a.name;
    }
    // Each paid the stake once, and the winner, when a person, got the prize
    // table's 80 % of the stakes paid in; the relay reports it as the match ends.
    void ExpectPaidOut(const std::vector<Account>& accounts, const std::string& output, long long stake) {
        auto ranking = Ranking(output);
        ASSERT_FALSE(ranking.empty()) << output;
        long long prize = stake * static_cast<long long>(accounts.size()) * 8 / 10;
        for (const Account& a : accounts)
            ExpectBalance(a, kStartingBalance - stake + (ranking.front().first == a.name ? prize : 0));
    }
};

struct PublicLobby : LobbyMatch, ::testing::WithParamInterface<int> {};
struct FilledRoom : LobbyMatch, ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(PublicLobby, PlayersFindEachOtherThroughTheLobbyAndEachPaysTheStakeOnce) {
    int seats = GetParam();
    const char* names[] = {"Ann", "Bob", "Cyd", "Dee"};
    std::vector<Account> accounts;
    for (int i = 0; i < seats; ++i) accounts.push_back(Guest(names[i]));
    std::vector<std::unique_ptr<GameProcess>> games;
    // The first one makes the room, the others find it.
    games.push_back(Lobby(accounts[0], seats, "10", 1));
    ASSERT_TRUE(games[0]->WaitFor("in a room", 20)) << games[0]->Output();
    for (int i = 1; i < seats; ++i) games.push_back(Lobby(accounts[i], seats, "10", i + 1));
    ExpectSameEnd(games, static_cast<std::size_t>(seats));
    ExpectPaidOut(accounts, games[0]->Output(), 10);
    for (auto& g : games) EXPECT_EQ(g->Output().find("_Bot"), std::string::npos) << g->Output();
}

INSTANTIATE_TEST_SUITE_P(Seats, PublicLobby, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Seats"; });

TEST_F(LobbyMatch, StakesOfTenAndElevenNeverMeetAndWithoutComputerPlayersEachIsToldSo) {
    Account ten = Guest("Ten"), half = Guest("Eleven");
    auto a = Lobby(ten, 2, "10", 21, {"--no-bots"});
    ASSERT_TRUE(a->WaitFor("in a room", 20)) << a->Output();
    // 11 is typed, as no tile offers it.
    auto b = Lobby(half, 2, "11", 22, {"--no-bots"});
    for (auto* g : {a.get(), b.get()}) {
        EXPECT_EQ(g->Wait(60), 3) << g->Output();
        EXPECT_NE(g->Output().find("lobby says: Nobody was found for this match."), std::string::npos) << g->Output();
        EXPECT_EQ(g->Output().find("digest"), std::string::npos) << g->Output();
    }
    // Nobody played, so nobody paid.
    EXPECT_EQ(Balance(ten), kStartingBalance);
    EXPECT_EQ(Balance(half), kStartingBalance);
}

// With three seats the relay's board has one arm empty; the devices of both
// players must still steer and check the computer's dice as the relay does.
TEST_P(FilledRoom, ARoomWithTwoPlayersIsFilledWithComputerPlayersAfterTheWait) {
    int seats = GetParam();
    Account ann = Guest("Ann"), bob = Guest("Bob");
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Lobby(ann, seats, "10", 31));
    ASSERT_TRUE(games[0]->WaitFor("in a room", 20)) << games[0]->Output();
    const std::string record = dir_.File("bob.jsonl");
    games.push_back(Lobby(bob, seats, "10", 32, {"--record", record}));
    ExpectSameEnd(games, static_cast<std::size_t>(seats));
    // The seats of the master's computer players, and both humans paid once.
    for (int k = 2; k < seats; ++k) {
        std::string bot = "_Bot" + std::to_string(k);
        EXPECT_NE(games[1]->Output().find(bot), std::string::npos) << games[1]->Output();
    }
    // Anyone can check the dice afterwards, the computer players' included.
    GameProcess verify(CROSSRACE_GAME_BIN, {"--verify", record}, {"HOME=" + dir_.path()});
    EXPECT_EQ(verify.Wait(30), 0) << verify.Output();
    EXPECT_NE(verify.Output().find("follow from it"), std::string::npos) << verify.Output();
    // And anyone can watch it again to its end from the record alone.
    GameProcess replay(CROSSRACE_GAME_BIN, {"--replay", record, "--headless"}, {"HOME=" + dir_.path()});
    EXPECT_EQ(replay.Wait(60), 0) << replay.Output();
    EXPECT_EQ(Ranking(replay.Output()), Ranking(games[1]->Output())) << replay.Output();
    ExpectPaidOut({ann, bob}, games[0]->Output(), 10);
}

INSTANTIATE_TEST_SUITE_P(Seats, FilledRoom, ::testing::Values(3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Seats"; });

TEST_F(LobbyMatch, FriendsMeetInAPrivateRoomByItsCodeAndPayItsStake) {
    Account host = Guest("Host"), friend_ = Guest("Friend");
    std::vector<std::unique_ptr<GameProcess>> games;
    games.push_back(Game({"--lobby", "--mode", "Classic", "--seats", "2", "--stake", "25", "--token", host.token,
                          "--seed", "41", "--private-create"}));
    ASSERT_TRUE(games[0]->WaitFor("private room code ", 20)) << games[0]->Output();
    ASSERT_TRUE(games[0]->WaitFor("\n", 1));
    std::string code = LineAfter(games[0]->Output(), "private room code ");
    ASSERT_EQ(code.size(), 6u) << games[0]->Output();
    games.push_back(Game({"--lobby", "--mode", "Classic", "--token", friend_.token, "--seed", "42", "--private-join",
                          code}));
    ExpectSameEnd(games, 2);
    ExpectPaidOut({host, friend_}, games[0]->Output(), 25);
}
