#include <atomic>
#include <thread>

#include "WebFixture.h"

using namespace web_testing;

TEST_P(OnEachDatabase, RegistrationDebitsTheStakeOnce) {
    Account a = Guest();
    Reply r = Register(a, "50", "match-1");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.data()["balance"], 950);
    EXPECT_EQ(Balance(a), 950);
}

TEST_P(OnEachDatabase, SameRequestIdDebitsOnceAndRepeatsTheFirstReply) {
    Account a = Guest();
    Reply first = Register(a, "50", "retry-me");
    Reply repeat = Register(a, "50", "retry-me");
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(repeat.status, 200);
    EXPECT_EQ(repeat.body, first.body);
    EXPECT_EQ(Balance(a), 950);

    // The same id from another player is another registration.
    Account b = Guest();
    EXPECT_EQ(Register(b, "50", "retry-me").status, 200);
    EXPECT_EQ(Balance(b), 950);
    // Reusing an id for another stake is refused, not debited.
    EXPECT_EQ(Register(a, "70", "retry-me").status, 409);
    EXPECT_EQ(Balance(a), 950);
}

TEST_P(OnEachDatabase, RegistrationWithoutRequestIdIsADebitEachTime) {
    Account a = Guest();
    Fields asWritten = {{"player_id", a.playerId},
                        {"play_amount", "10"},
                        {"use_of", "register"},
                        {"notes", "debited for 2 player match registration"}};
    EXPECT_EQ(Post("/api/tournament/registration", asWritten, a.token).status, 200);
    EXPECT_EQ(Post("/api/tournament/registration", asWritten, a.token).status, 200);
    EXPECT_EQ(Balance(a), 980);
}

TEST_P(OnEachDatabase, TwentyConcurrentRegistrationsOnTenStakesLeaveZero) {
    Start({"--starting-balance", "100"});
    Account a = Guest();
    std::atomic<int> ok{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i) {
        threads.emplace_back([&, i] {
            int status = Register(a, "10", "burst-" + std::to_string(i)).status;
            (status == 200 ? ok : status == 402 ? refused : other)++;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 10);
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Balance(a), 0);
}

TEST_P(OnEachDatabase, StakeTheWalletCannotCoverDebitsNothing) {
    Account a = Guest();
    Reply r = Register(a, "1001", "too-much");
    EXPECT_EQ(r.status, 402);
    EXPECT_TRUE(r.json.contains("error")) << r.body;
    EXPECT_EQ(Balance(a), 1000);
    EXPECT_EQ(Register(a, "1000", "all-in").status, 200);
    EXPECT_EQ(Balance(a), 0);
}

TEST_F(WebTest, BadRegistrationsAreRefusedAndDebitNothing) {
    Account a = Guest();
    Account other = Guest();
    // Each row spoils one thing and leaves the rest valid, so the status names the check that
    // refused it: 401 for the token, 403 for a player id that is not the token's, 400 for the
    // amount. The last amount has twenty digits and does not fit in 64 bits.
    struct Case {
        const char* what;
        std::string token, playerId, amount;
        int status;
    } cases[] = {
        {"wrong token", "f00d" + a.token.substr(4), a.playerId, "10", 401},
        {"no token", "", a.playerId, "10", 401},
        {"another player's id", a.token, other.playerId, "10", 403},
        {"stake 0", a.token, a.playerId, "0", 400},
        {"stake -5", a.token, a.playerId, "-5", 400},
        {"stake 1.5", a.token, a.playerId, "1.5", 400},
        {"stake as text", a.token, a.playerId, "ten", 400},
        {"empty stake", a.token, a.playerId, "", 400},
        {"stake past any wallet", a.token, a.playerId, "99999999999999999999", 400},
    };
    for (const Case& c : cases) {
        Reply r = Post("/api/tournament/registration",
                       {{"player_id", c.playerId},
                        {"play_amount", c.amount},
                        {"use_of", "register"},
                        {"notes", "n"},
                        {"request_id", std::string("bad-") + c.what}},
                       c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_TRUE(r.json.contains("error")) << c.what << ": " << r.body;
    }
    EXPECT_EQ(Balance(a), 1000);
    // The 403 case named this player, so their wallet must be untouched too.
    EXPECT_EQ(Balance(other), 1000);
}

TEST_P(OnEachDatabase, FieldsOfSqlSyntaxAndUnknownFieldsAreHarmless) {
    Account a = Guest();
    const std::string notes = "1'); UPDATE players SET balance = 999999; --";
    Reply r = Post("/api/tournament/registration",
                   {{"player_id", a.playerId},
                    {"play_amount", "10"},
                    {"use_of", "register' OR '1'='1"},
                    {"notes", notes},
                    {"request_id", "';DROP/**/TABLE/**/debits;--"},
                    {"colour", "blue"}},
                   a.token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.data()["notes"], notes);
    EXPECT_EQ(r.data()["use_of"], "register' OR '1'='1");
    EXPECT_EQ(r.data()["request_id"], "';DROP/**/TABLE/**/debits;--");
    EXPECT_EQ(Balance(a), 990);
    EXPECT_EQ(Register(a, "10", "';DROP/**/TABLE/**/debits;--").body, r.body);
}

TEST_F(WebTest, BodyOver64KiBIsRefused) {
    Account a = Guest();
    // The letter n needs no escape, so the notes alone take 70 * 1024 = 71680 bytes, past the
    // bound of 65536.
    std::string big =
        EncodeForm({{"player_id", a.playerId}, {"play_amount", "10"}, {"notes", std::string(70 * 1024, 'n')}});
    Reply r = PostBody("/api/tournament/registration", big, "application/x-www-form-urlencoded", a.token);
    EXPECT_EQ(r.status, 413);
    EXPECT_TRUE(r.json.contains("error")) << r.body;
    EXPECT_EQ(Balance(a), 1000);
    // 20 KiB is within the bound (the notes field itself is then too long).
    std::string mid =
        EncodeForm({{"player_id", a.playerId}, {"play_amount", "10"}, {"notes", std::string(20 * 1024, 'n')}});
    // A 400 here instead of 413 shows that the body was read and its fields were judged.
    EXPECT_EQ(PostBody("/api/tournament/registration", mid, "application/x-www-form-urlencoded", a.token).status, 400);
}

CROSSRACE_ON_EACH_DATABASE(OnEachDatabase);
