#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "WebFixture.h"
#include "common/RunProgram.h"

using namespace web_testing;

// A debit is answered only once it is committed, so a kill cannot lose one.
// A kill between the commit and the reply can lose the reply: those
// registrations are sent again with their request ids, as the game does, and
// each is debited exactly once.
TEST_F(WebTest, KilledDuringABurstLosesNoAnsweredDebitAndAddsNone) {
    const long long start = 1'000'000;
    Start({"--starting-balance", std::to_string(start)});
    Account a = Guest();

    std::atomic<int> answered{0}, other{0};
    std::mutex mutex;
    std::vector<std::string> unanswered;
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", server_->port());
            client.set_read_timeout(10, 0);
            for (int n = 0;; ++n) {
                std::string id = "burst-" + std::to_string(t) + "-" + std::to_string(n);
                auto r = client.Post("/api/tournament/registration", {{"Authorization", "Bearer " + a.token}},
                                     EncodeForm({{"player_id", a.playerId},
                                                 {"play_amount", "1"},
                                                 {"use_of", "register"},
                                                 {"notes", "burst"},
                                                 {"request_id", id}}),
                                     "application/x-www-form-urlencoded");
                if (!r) {
                    std::lock_guard lock(mutex);
                    unanswered.push_back(id);
                    return;
                }
                (r->status == 200 ? answered : other)++;
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answered < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server_->Stop(SIGKILL);
    for (auto& s : senders) s.join();
    ASSERT_GT(answered, 0);
    EXPECT_EQ(other, 0);

    Restart();
    long long balance = Balance(a);
    long long lost = static_cast<long long>(unanswered.size());
    EXPECT_LE(balance, start - answered) << "an answered debit was lost";
    EXPECT_GE(balance, start - answered - lost) << "more was debited than was asked";

    for (const std::string& id : unanswered) EXPECT_EQ(Register(a, "1", id).status, 200) << id;
    EXPECT_EQ(Balance(a), start - answered - lost);
}

namespace {

void Sql(const std::string& db, const char* sql) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    sqlite3_close(c);
}

}  // namespace

// A file whose balances no longer add up to their debits, or whose log went
// missing after a crash, is refused at start with what to do, not served.
TEST_F(WebTest, DamagedOrIncompleteDatabaseIsRefusedAtStart) {
    const std::string db = dir_.File("web.db");
    auto refused = [&](const char* what, const char* says) {
        auto r = testing_support::RunProgram("/usr/bin/timeout",
                                             {"10", CROSSRACE_WEB_PROGRAM, "--listen", "127.0.0.1:0", "--db", db});
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_NE(r.err.find(says), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out.find("listening"), std::string::npos) << what;
    };

    Account a = Guest();
    ASSERT_EQ(Register(a, "5", "first").status, 200);
    ASSERT_EQ(server_->Stop(SIGTERM), 0);
    Sql(db, "UPDATE players SET balance = balance + 5");
    refused("balance without its debit", "balances do not match their debits");
    Sql(db, "UPDATE players SET balance = balance - 5");

    Restart();
    ASSERT_EQ(Register(a, "5", "second").status, 200);
    server_->Stop(SIGKILL);
    std::filesystem::remove(db + "-wal");
    refused("log lost after a crash", "-wal file is missing");

    // A clean stop leaves no log to lose.
    Sql(db, "UPDATE meta SET value = 0 WHERE key = 'running'");
    Restart();
    ASSERT_EQ(server_->Stop(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    Restart();
    EXPECT_EQ(Balance(a), 995);
}
