#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PostgresConnection.h"
#include "Storage.h"

namespace crossrace::web {

// Storage on a PostgreSQL database that several instances share. Every
// outcome is decided by the database's constraints and row locks, never by
// what one instance holds in memory: a request id is claimed before coins
// move, a balance only drops where it covers the amount, a settlement locks
// its match and then its players in one order.
class PostgresStorage : public Storage {
  public:
    // Connects and checks that the tables are at this program's version (see
    // Migrate); nullptr with the reason in error when not.
    static std::unique_ptr<PostgresStorage> Open(const std::string& url, int connections, std::string& error);
    // Creates or upgrades the tables under an advisory lock: safe to run from
    // several machines at once.
    static bool Migrate(const std::string& url, std::string& error);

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
    // PostgresMatches.cpp
    Debit Register(const std::string& playerId, const Registration& registration) override;
    Settlement Settle(const MatchReport& report, std::int64_t prizePercent) override;
    MatchPayments Payments(const std::string& match) override;
    MatchResult ResultFor(const std::string& match, const std::string& playerId) override;
    std::vector<MatchReport> Abandoned(std::int64_t paidBefore) override;
    // PostgresHistory.cpp
    std::optional<std::vector<HistoryEntry>> History(const std::string& playerId, int limit) override;
    RecordLookup Record(const std::string& match, const std::string& playerId) override;
    std::optional<PlayerStats> Stats(const std::string& playerId) override;
    Leaderboard Leaders(std::int64_t since, const std::string& playerId, int limit) override;
    std::optional<std::int64_t> SetPicture(const std::string& playerId, const std::string& contentType,
                                           const std::string& bytes, std::int64_t quotaBytes, bool& full) override;
    std::optional<std::int64_t> PictureVersion(const std::string& playerId) override;
    std::optional<Picture> GetPicture(const std::string& playerId) override;
    int Sweep(std::int64_t now, std::int64_t guestsSeenBefore) override;
    bool Healthy() override;

  private:
    PostgresStorage(std::string url, int connections, std::unique_ptr<pg::Connection> first);

    // A pooled connection for the length of one call; empty when none can be had.
    class Lease {
      public:
        Lease(PostgresStorage& owner, std::unique_ptr<pg::Connection> c) : owner_(owner), c_(std::move(c)) {}
        ~Lease();
        Lease(Lease&&) = default;
        pg::Connection* operator->() const { return c_.get(); }
        pg::Connection& operator*() const { return *c_; }
        explicit operator bool() const { return c_ != nullptr; }

      private:
        PostgresStorage& owner_;
        std::unique_ptr<pg::Connection> c_;
    };
    Lease Take();

    // What a transaction's body decided: keep its changes, drop them (the
    // outcome is known and changed nothing), or give up.
    enum class Tx { Commit, Rollback, Failed, Lost };
    using Body = std::function<Tx(pg::Connection&)>;
    // Runs body in one transaction, again from the start when it lost to a
    // concurrent one (a deadlock or serialization failure); false on failure.
    bool Transact(const Body& body);
    // The Tx for a statement that failed: Lost when worth retrying; logged.
    static Tx Failed(const pg::Result& r, const char* what);

    // Inside a transaction: a ledger row and the balance it moves.
    static bool Credit(pg::Connection& c, const std::string& playerId, const char* kind, std::int64_t amount,
                       const std::string& match);
    // Inside a settlement: the report's seats, mode, points and record.
    static bool KeepOutcome(pg::Connection& c, const MatchReport& m);
    // A free match (stake 0) is known only from its report; no coins move.
    static Tx KeepFree(pg::Connection& c, const MatchReport& m, Settlement& s);
    static bool InsertToken(pg::Connection& c, const std::string& playerId, const std::string& tokenHash,
                            std::int64_t expires);
    static std::int64_t Now();

    std::string url_;
    int connections_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pg::Connection>> idle_;
    int open_ = 0;  ///< connections made and not yet dropped, idle or leased
};

}  // namespace crossrace::web
