#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "Accounts.h"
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
    refused("balance without its debit", "balances do not match their ledger");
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

// A database of the first schema is brought up to date at start: its
// balances still add up, its tokens still pass, and its refused stakes go.
TEST_F(WebTest, DatabaseOfTheFirstSchemaIsUpgraded) {
    server_.reset();
    const std::string db = dir_.File("web.db");
    std::filesystem::remove(db);
    std::string now = std::to_string(std::time(nullptr));
    std::string sql = R"sql(
CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL, name_key TEXT, password_hash TEXT,
    balance INTEGER NOT NULL CHECK (balance >= 0), created_at INTEGER NOT NULL);
CREATE UNIQUE INDEX players_by_name_key ON players (name_key) WHERE name_key IS NOT NULL;
CREATE TABLE tokens (hash BLOB PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players (id),
    created_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE debits (player_id TEXT NOT NULL REFERENCES players (id), request_id TEXT NOT NULL,
    amount INTEGER NOT NULL, use_of TEXT NOT NULL, notes TEXT NOT NULL, refused INTEGER NOT NULL,
    balance_after INTEGER NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (player_id, request_id)) WITHOUT ROWID;
CREATE TABLE pictures (player_id TEXT PRIMARY KEY REFERENCES players (id), content_type TEXT NOT NULL,
    data BLOB NOT NULL, version INTEGER NOT NULL);
PRAGMA user_version = 1;
PRAGMA journal_mode = WAL;
INSERT INTO players VALUES ('p100000000000001', 'Old', NULL, NULL, 970, NOW);
INSERT INTO debits VALUES ('p100000000000001', 'a', 30, 'register', '', 0, 970, NOW);
INSERT INTO debits VALUES ('p100000000000001', 'b', 5000, 'register', '', 1, 970, NOW);
)sql";
    for (std::size_t at; (at = sql.find("NOW")) != std::string::npos;) sql.replace(at, 3, now);
    Sql(db, sql.c_str());
    // The token "old-token", stored as the service stores a token: its hash.
    {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c, "INSERT INTO tokens VALUES (?1, 'p100000000000001', ?2)", -1, &s, nullptr);
        ASSERT_GE(sodium_init(), 0);
        std::string hash = crossrace::web::accounts::TokenHash("old-token");
        sqlite3_bind_blob(s, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, std::time(nullptr));
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(c);
    }

    Start();
    Account old{"p100000000000001", "old-token", "Old"};
    EXPECT_EQ(Balance(old), 970);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM debits"), 1) << "the refused stake is not kept";
    EXPECT_EQ(Register(old, "30", "a").status, 200) << "a repeat of a kept debit is still answered";
    EXPECT_EQ(Balance(old), 970);
    server_->Stop(SIGTERM);
    Start();
    EXPECT_EQ(Balance(old), 970) << "and the upgraded file passes the start-up check";
}

// A broken frame with a whole transaction after it means answered debits
// would be dropped: refused. A broken last transaction is what a crash
// leaves of a write never answered: taken, without it.
TEST_F(WebTest, DamagedLogIsRefusedButATornLastWriteIsNot) {
    struct Case {
        const char* what;
        bool early;
    } cases[] = {{"first frame broken", true}, {"last frame torn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string db = dir_.File(std::string(c.early ? "early" : "late") + ".db");
        Start({"--db", db});
        Account a = Guest();
        for (int i = 0; i < 10; ++i) ASSERT_EQ(Register(a, "1", "r" + std::to_string(i)).status, 200);
        server_->Stop(SIGKILL);
        {
            std::fstream wal(db + "-wal", std::ios::in | std::ios::out | std::ios::binary);
            wal.seekg(0, std::ios::end);
            std::streamoff size = wal.tellg();
            ASSERT_GT(size, 32 + 24 + 4096 * 3);
            wal.seekp(c.early ? 32 + 24 + 100 : size - 100);
            wal.put('\x5a');
        }
        if (c.early) {
            auto r = testing_support::RunProgram("/usr/bin/timeout",
                                                 {"10", CROSSRACE_WEB_PROGRAM, "--listen", "127.0.0.1:0", "--db", db});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("-wal file is damaged"), std::string::npos) << r.err;
        } else {
            Start({"--db", db});
            EXPECT_EQ(Balance(a), 1000 - 9);
        }
    }
}
