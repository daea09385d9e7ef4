#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Storage.h"
#include "WriteBatcher.h"

namespace crossrace::web {

// One SQLite connection and the statements prepared on it; used by one
// thread at a time.
class Connection {
  public:
    explicit Connection(sqlite3* db) : db_(db) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    sqlite3_stmt* Prepared(const char* sql);  ///< nullptr when it does not compile

  private:
    sqlite3* db_;
    std::unordered_map<std::string_view, sqlite3_stmt*> statements_;
};

// Storage in one SQLite file in WAL mode: reads on a pool of connections side
// by side, every write through the one WriteBatcher.
class SqliteStorage : public Storage {
  public:
    // Opens (creating it and its folder when missing) and brings the schema up
    // to date; nullptr with the reason in error when that fails.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string& error);
    ~SqliteStorage() override;

    CreateResult CreatePlayer(const NewPlayer& player) override;
    UpgradeResult NameGuest(const std::string& playerId, const std::string& name, const std::string& nameKey,
                            const std::string& passwordHash) override;
    bool AddToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires) override;
    bool RenewToken(const std::string& oldHash, const std::string& newHash, std::int64_t expires,
                    bool& failed) override;
    bool DropToken(const std::string& tokenHash) override;
    bool DropTokens(const std::string& playerId) override;
    TokenLookup FindToken(const std::string& tokenHash) override;
    std::optional<NamedAccount> FindNamed(const std::string& nameKey) override;
    std::optional<std::int64_t> Balance(const std::string& playerId) override;
    Debit Register(const std::string& playerId, const Registration& registration) override;  // SqliteMatches.cpp
    Settlement Settle(const MatchReport& report, std::int64_t prizePercent) override;
    MatchPayments Payments(const std::string& match) override;
    MatchResult ResultFor(const std::string& match, const std::string& playerId) override;
    std::vector<MatchReport> Abandoned(std::int64_t paidBefore) override;
    std::optional<std::int64_t> SetPicture(const std::string& playerId, const std::string& contentType,
                                           const std::string& bytes, std::int64_t quotaBytes, bool& full) override;
    std::optional<std::int64_t> PictureVersion(const std::string& playerId) override;
    std::optional<Picture> GetPicture(const std::string& playerId) override;
    int Sweep(std::int64_t now, std::int64_t guestsSeenBefore) override;
    bool Healthy() override;
    // SqliteHistory.cpp
    std::optional<std::vector<HistoryEntry>> History(const std::string& playerId, int limit) override;
    RecordLookup Record(const std::string& match, const std::string& playerId) override;
    std::optional<PlayerStats> Stats(const std::string& playerId) override;
    Leaderboard Leaders(std::int64_t since, const std::string& playerId, int limit) override;

  private:
    SqliteStorage(std::string path, std::unique_ptr<Connection> writer);

    // A reader connection for the length of one call.
    class Lease {
      public:
        Lease(SqliteStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
        ~Lease();
        Connection* operator->() const { return c_.get(); }
        Connection& operator*() const { return *c_; }
        explicit operator bool() const { return c_ != nullptr; }

      private:
        SqliteStorage& owner_;
        std::unique_ptr<Connection> c_;
    };
    Lease Read();
    // On the writer, inside a job: the token, the player seen, the oldest retired.
    // On the writer, inside a job: a ledger row and the balance it moves.
    bool Credit(const std::string& playerId, const char* kind, std::int64_t amount, const std::string& match);
    // On the writer, inside a job: a reported match's seats, mode and record.
    bool KeepOutcome(const MatchReport& m);
    bool KeepFree(const MatchReport& m, Settlement& s);
    bool InsertToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires);

    std::string path_;
    std::unique_ptr<Connection> writer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> pool_;
    std::unique_ptr<WriteBatcher> batcher_;  ///< last: stops before the connections close
};

}  // namespace crossrace::web
