// Floods of requests that are well formed but ask too much: each is held to
// its sender's budget while a normal client goes on as before.
#include <atomic>
#include <filesystem>
#include <thread>

#include "Attack.h"

using namespace web_testing;

namespace {

struct Tally {
    std::atomic<int> ok{0}, refused{0}, other{0}, withRetryAfter{0};
    void Count(const std::string& reply, int okStatus = 200) {
        int status = StatusOf(reply);
        if (status == okStatus) {
            ++ok;
        } else if (status == 429) {
            ++refused;
            if (reply.find("\r\nRetry-After: ") != std::string::npos) ++withRetryAfter;
        } else {
            ++other;
        }
    }
};

// Runs threads × each calls of send on threads of their own.
template <typename Send>
void Flood(int threads, int each, Send send) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < each; ++i) send();
        });
    for (auto& t : pool) t.join();
}

}  // namespace

// One address that asks for guest after guest gets its burst and then 429s
// that say when to come back; the storage barely grows, and others can still
// make accounts and are answered as quickly.
TEST_F(WebTest, GuestFloodIsHeldToItsAddressBudget) {
    Account a = Guest();
    const double bound = LatencyBound(server_->port(), a);
    Tally flood;
    std::thread attack(
        [&] { Flood(8, 100, [&] { flood.Count(RawPost(server_->port(), "127.0.0.2", "/api/accounts/guest", "")); }); });
    Latency l = Measure(server_->port(), a, 200);
    attack.join();
    EXPECT_GE(flood.ok, 1);
    EXPECT_LE(flood.ok, 30) << "the burst of 20, and what refilled during the flood";
    EXPECT_EQ(flood.ok + flood.refused, 800);
    EXPECT_EQ(flood.withRetryAfter, flood.refused);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), bound);
    EXPECT_EQ(Guest().playerId.empty(), false) << "another address still makes accounts";
    EXPECT_LE(Count(dir_.File("web.db"), "SELECT COUNT(*) FROM players"), 40);
}

// A guesser gets a few wrong passwords per name and then 429s; the owner,
// on an address of its own, still signs in, and others are answered as fast.
TEST_F(WebTest, PasswordGuessingIsHeldPerName) {
    Reply owner = Post("/api/accounts/register", {{"name", "victim"}, {"password", "right-password"}});
    ASSERT_EQ(owner.status, 200) << owner.body;
    Account a = Guest();
    const double bound = LatencyBound(server_->port(), a);
    Tally guesses;
    std::atomic<int> n{0};
    std::thread attack([&] {
        Flood(4, 50, [&] {
            std::string body = EncodeForm({{"name", "Victim"}, {"password", "guess" + std::to_string(n++)}});
            guesses.Count(RawPost(server_->port(), "127.0.0.2", "/api/accounts/login", body), 401);
        });
    });
    Latency l = Measure(server_->port(), a, 100);
    attack.join();
    EXPECT_LE(guesses.ok, 5) << "wrong passwords checked";
    EXPECT_EQ(guesses.ok + guesses.refused, 200);
    EXPECT_EQ(guesses.withRetryAfter, guesses.refused);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), bound);
    EXPECT_EQ(Post("/api/accounts/login", {{"name", "victim"}, {"password", "right-password"}}).status, 200);
}

// A stake the wallet cannot cover is refused and leaves nothing behind; the
// game's immediate retries of it are held back after a few.
TEST_F(WebTest, RefusedStakesAreNotKeptAndTheirRetriesAreHeld) {
    Start({"--starting-balance", "10"});
    Account a = Guest();
    Tally tally;
    for (int i = 0; i < 40; ++i) {
        std::string body =
            EncodeForm({{"player_id", a.playerId}, {"play_amount", "50"}, {"request_id", "r" + std::to_string(i)}});
        tally.Count(RawPost(server_->port(), "127.0.0.1", "/api/tournament/registration", body, a.token), 402);
    }
    EXPECT_EQ(tally.ok, 10);
    EXPECT_EQ(tally.refused, 30);
    EXPECT_EQ(Count(dir_.File("web.db"), "SELECT COUNT(*) FROM debits"), 0);
    EXPECT_EQ(Balance(a), 10);
}
