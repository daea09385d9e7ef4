#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "SettlementFixture.h"

using namespace web_testing;

TEST_P(SettlementTest, PaidTwoSeatMatchPaysTheWinnerTheTablesPrize) {
    Account a = Guest(), b = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    ASSERT_EQ(Stake(b, kMatch).status, 200);
    EXPECT_EQ(ResultText(a), "Pending");
    auto seats = Sorted(a, b);
    Reply r = Report(Ended(seats, SeatOf(seats, a) + "," + SeatOf(seats, b)));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.data()["prize"], 16);
    EXPECT_EQ(Balance(a), 1000 - 10 + 16);
    EXPECT_EQ(Balance(b), 1000 - 10);
    EXPECT_EQ(ResultText(a), "Paid: 16 coins");
    EXPECT_EQ(ResultText(b), "No prize");
    // Only those who paid may read it.
    EXPECT_EQ(ResultText(Guest()), "status 404");
}

TEST_P(SettlementTest, ReportedOftenOrByTwoRelaysAtOncePaysOnce) {
    Account a = Guest(), b = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    ASSERT_EQ(Stake(b, kMatch).status, 200);
    auto seats = Sorted(a, b);
    const std::string aWins = SeatOf(seats, a) + "," + SeatOf(seats, b);
    std::atomic<int> ok{0};
    std::vector<std::thread> relays;
    for (int i = 0; i < 8; ++i) relays.emplace_back([&] { ok += Report(Ended(seats, aWins)).status == 200; });
    for (auto& t : relays) t.join();
    EXPECT_EQ(ok, 8) << "each relay hears the one outcome";
    // A later report naming the other winner changes nothing either.
    Reply late = Report(Ended(seats, SeatOf(seats, b) + "," + SeatOf(seats, a)));
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.data()["winner"], a.playerId);
    EXPECT_EQ(Balance(a), 1006);
    EXPECT_EQ(Balance(b), 990);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger WHERE kind = 'prize'"), 1);
}

TEST_P(SettlementTest, ForgedReportsPayNothing) {
    Account a = Guest(), b = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    ASSERT_EQ(Stake(b, kMatch).status, 200);
    auto seats = Sorted(a, b);
    const std::string aWins = SeatOf(seats, a) + "," + SeatOf(seats, b);
    struct Case {
        const char* what;
        Fields fields;
        std::string match, key;
        int status;
    } cases[] = {
        {"no service key", Ended(seats, aWins), kMatch, "", 401},
        {"a wrong key", Ended(seats, aWins), kMatch, kKey.substr(1) + "x", 401},
        {"a match nobody paid for", Ended(seats, aWins), kOtherMatch, kKey, 409},
        {"a wrong stake", Ended(seats, aWins, "500"), kMatch, kKey, 409},
        {"another room", Ended(seats, aWins, "10", "#8"), kMatch, kKey, 409},
        {"a seat ranked twice", Ended(seats, "0,0"), kMatch, kKey, 400},
        {"a seat that is not there", Ended(seats, "2"), kMatch, kKey, 400},
        {"five seats", Ended({"a", "b", "c", "d", "e"}, "0"), kMatch, kKey, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Report(c.fields, c.match, c.key).status, c.status) << c.what;
        EXPECT_EQ(Balance(a), 990) << c.what;
        EXPECT_EQ(ResultText(a), "Pending") << c.what;
    }
    // The match is still there to be paid by its true report.
    EXPECT_EQ(Report(Ended(seats, aWins)).status, 200);
    EXPECT_EQ(Balance(a), 1006);
}

TEST_P(SettlementTest, ComputerWinnerLeavesThePoolWithTheHouse) {
    Account a = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    // "_Bot1" sorts before every player id.
    Reply r = Report(Ended({"_Bot1", a.playerId}, "0,1"));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.data()["prize"], 0);
    EXPECT_EQ(Balance(a), 990);
    EXPECT_EQ(ResultText(a), "No prize");
}

TEST_P(SettlementTest, MatchWithoutResultIsRefundedOnceAndTakesNoMoreStakes) {
    Account a = Guest(), b = Guest(), late = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    ASSERT_EQ(Stake(b, kMatch).status, 200);
    auto seats = Sorted(a, b);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Report(Ended(seats, "")).status, 200);
    EXPECT_EQ(Balance(a), 1000);
    EXPECT_EQ(Balance(b), 1000);
    EXPECT_EQ(ResultText(a), "Refunded");
    // A ranking after the refund pays nothing, and nobody can pay in now.
    EXPECT_EQ(Report(Ended(seats, "0,1")).data()["state"], "refunded");
    EXPECT_EQ(Stake(late, kMatch).status, 409);
    EXPECT_EQ(Balance(late), 1000);
    EXPECT_EQ(Balance(a), 1000);
}

TEST_P(SettlementTest, OneStakePerMatchAndPlayer) {
    Account a = Guest(), b = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    EXPECT_EQ(Stake(a, kMatch).status, 200) << "a repeat of the same request";
    EXPECT_EQ(Stake(b, kMatch, "20").status, 409) << "another stake for the match";
    Reply again = Post(
        "/api/tournament/registration",
        {{"player_id", a.playerId}, {"play_amount", "10"}, {"request_id", "second"}, {"room", "#7"}, {"match", kMatch}},
        a.token);
    EXPECT_EQ(again.status, 409) << "a second request id for the same match";
    EXPECT_EQ(Post("/api/tournament/registration", {{"player_id", a.playerId}, {"play_amount", "10"}, {"room", "#7"}},
                   a.token)
                  .status,
              400)
        << "a room without its match";
    EXPECT_EQ(Balance(a), 990);
    EXPECT_EQ(Balance(b), 1000);
}

TEST_P(ShortGraceTest, UnreportedMatchIsRefundedOnceAfterTheGrace) {
    Account a = Guest(), b = Guest();
    ASSERT_EQ(Stake(a, kMatch).status, 200);
    ASSERT_EQ(Stake(b, kMatch).status, 200);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ResultText(a) != "Refunded" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ResultText(a), "Refunded");
    EXPECT_EQ(Balance(a), 1000);
    EXPECT_EQ(Balance(b), 1000);
    // Its relay comes back late: nothing more moves.
    auto seats = Sorted(a, b);
    EXPECT_EQ(Report(Ended(seats, "0,1")).data()["state"], "refunded");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger WHERE kind = 'refund'"), 2);
    EXPECT_EQ(Balance(a) + Balance(b), 2000);
}

CROSSRACE_ON_EACH_DATABASE(SettlementTest);
CROSSRACE_ON_EACH_DATABASE(ShortGraceTest);
