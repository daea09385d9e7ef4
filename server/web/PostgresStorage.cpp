#include "PostgresStorage.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "PostgresSchema.h"

namespace crossrace::web {

using pg::Connection;
using pg::Params;
using pg::Result;

namespace {

constexpr int kAttempts = 8;  ///< runs of one transaction that keeps losing to concurrent ones

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::int64_t PostgresStorage::Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::unique_ptr<PostgresStorage> PostgresStorage::Open(const std::string& url, int connections, std::string& error) {
    auto c = Connection::Open(url, error);
    if (!c || !pg::schema::Current(*c, error)) return nullptr;
    return std::unique_ptr<PostgresStorage>(new PostgresStorage(url, connections, std::move(c)));
}

bool PostgresStorage::Migrate(const std::string& url, std::string& error) {
    auto c = Connection::Open(url, error);
    return c && pg::schema::Migrate(*c, error) && pg::schema::CheckLedger(*c, error);
}

PostgresStorage::PostgresStorage(std::string url, int connections, std::unique_ptr<Connection> first)
    : url_(std::move(url)), connections_(connections), open_(1) {
    idle_.push_back(std::move(first));
}

PostgresStorage::Lease::~Lease() {
    if (!c_) return;
    std::lock_guard lock(owner_.mutex_);
    // A connection the server dropped is not handed out again, nor are the
    // idle ones: a restarted server dropped them all.
    if (c_->broken()) {
        owner_.open_ -= 1 + static_cast<int>(owner_.idle_.size());
        owner_.idle_.clear();
    } else {
        owner_.idle_.push_back(std::move(c_));
    }
    owner_.freed_.notify_all();
}

PostgresStorage::Lease PostgresStorage::Take() {
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || open_ < connections_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
        ++open_;
    }
    std::string error;
    auto c = Connection::Open(url_, error);
    if (!c) {
        std::fprintf(stderr, "crossrace-web: cannot connect to the database: %s\n", error.c_str());
        std::lock_guard lock(mutex_);
        --open_;
        freed_.notify_one();
    }
    return Lease(*this, std::move(c));
}

PostgresStorage::Tx PostgresStorage::Failed(const Result& r, const char* what) {
    if (r.Retryable()) return Tx::Lost;
    std::fprintf(stderr, "crossrace-web: %s failed: %s", what, r.message().c_str());
    return Tx::Failed;
}

bool PostgresStorage::Transact(const Body& body) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Lease c = Take();
        if (!c) return false;
        Result begin = c->Run("BEGIN");
        if (!begin.ok()) {
            Failed(begin, "BEGIN");
            continue;  // most likely a connection the server closed: the next is fresh
        }
        Tx tx = body(*c);
        if (tx == Tx::Commit) {
            Result commit = c->Run("COMMIT");
            if (commit.ok()) return true;
            tx = Failed(commit, "COMMIT");
        } else {
            c->Run("ROLLBACK");
        }
        if (tx == Tx::Rollback) return true;
        if (tx == Tx::Failed) return false;
    }
    return false;
}

CreateResult PostgresStorage::CreatePlayer(const NewPlayer& p) {
    CreateResult result = CreateResult::Failed;
    bool ok = Transact([&](Connection& c) {
        Result insert = c.Run(
            "INSERT INTO players (id, name, name_key, password_hash, balance, created_at, last_seen) "
            "VALUES ($1, $2, $3, $4, $5, $6, $6)",
            Params().Text(p.playerId).Text(p.name).Optional(p.nameKey).Optional(p.passwordHash).Int(p.balance).Int(
                Now()));
        if (!insert.ok()) {
            if (insert.state() != "23505") return Failed(insert, "a new player");
            result = insert.constraint() == "players_pkey" ? CreateResult::IdTaken : CreateResult::NameTaken;
            return Tx::Rollback;
        }
        Result opening = c.Run(
            "INSERT INTO ledger (player_id, kind, amount, created_at) VALUES ($1, 'opening', $2, $3)",
            Params().Text(p.playerId).Int(p.balance).Int(Now()));
        if (!opening.ok()) return Failed(opening, "an opening");
        Result token = c.Run("INSERT INTO tokens (hash, player_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                             Params().Bytes(p.tokenHash).Text(p.playerId).Int(NowMicros()).Int(p.tokenExpires));
        if (!token.ok()) return Failed(token, "a first token");
        result = CreateResult::Created;
        return Tx::Commit;
    });
    return ok ? result : CreateResult::Failed;
}

UpgradeResult PostgresStorage::NameGuest(const std::string& playerId, const std::string& name,
                                         const std::string& nameKey, const std::string& passwordHash) {
    UpgradeResult result = UpgradeResult::Failed;
    bool ok = Transact([&](Connection& c) {
        // Only a guest row changes; the unique name index decides between two at once.
        Result r = c.Run(
            "UPDATE players SET name = $2, name_key = $3, password_hash = $4, last_seen = $5 "
            "WHERE id = $1 AND password_hash IS NULL",
            Params().Text(playerId).Text(name).Text(nameKey).Text(passwordHash).Int(Now()));
        if (!r.ok()) {
            if (r.state() != "23505") return Failed(r, "naming a guest");
            result = UpgradeResult::NameTaken;
            return Tx::Rollback;
        }
        result = r.affected() == 1 ? UpgradeResult::Upgraded : UpgradeResult::HasPassword;
        return r.affected() == 1 ? Tx::Commit : Tx::Rollback;
    });
    return ok ? result : UpgradeResult::Failed;
}

bool PostgresStorage::InsertToken(Connection& c, const std::string& playerId, const std::string& tokenHash,
                                  std::int64_t expires) {
    Result insert = c.Run("INSERT INTO tokens (hash, player_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                          Params().Bytes(tokenHash).Text(playerId).Int(NowMicros()).Int(expires));
    if (!insert.ok()) return false;
    // Signing in is also being seen: a guest that does it is kept.
    Result seen = c.Run("UPDATE players SET last_seen = $2 WHERE id = $1", Params().Text(playerId).Int(Now()));
    if (!seen.ok()) return false;
    // The newest kMaxTokens stay; a sign-in on a further device retires the oldest.
    Result trim = c.Run(
        "DELETE FROM tokens WHERE player_id = $1 AND hash NOT IN "
        "(SELECT hash FROM tokens WHERE player_id = $1 ORDER BY created_at DESC LIMIT $2)",
        Params().Text(playerId).Int(kMaxTokens));
    return trim.ok();
}

bool PostgresStorage::AddToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires) {
    return Transact([&](Connection& c) { return InsertToken(c, playerId, tokenHash, expires) ? Tx::Commit : Tx::Failed; });
}

bool PostgresStorage::RenewToken(const std::string& oldHash, const std::string& newHash, std::int64_t expires,
                                 bool& failed) {
    bool known = false;
    failed = !Transact([&](Connection& c) {
        Result r = c.Run(
            "UPDATE tokens SET expires_at = LEAST(expires_at, $2) WHERE hash = $1 AND expires_at > $3 "
            "RETURNING player_id",
            Params().Bytes(oldHash).Int(Now() + kTokenGrace).Int(Now()));
        if (!r.ok()) return Failed(r, "renewing a token");
        known = r.rows() == 1;
        if (!known) return Tx::Rollback;
        return InsertToken(c, r.Text(0, 0), newHash, expires) ? Tx::Commit : Tx::Failed;
    });
    return known && !failed;
}

bool PostgresStorage::DropToken(const std::string& tokenHash) {
    Lease c = Take();
    return c && c->Run("DELETE FROM tokens WHERE hash = $1", Params().Bytes(tokenHash)).ok();
}

bool PostgresStorage::DropTokens(const std::string& playerId) {
    Lease c = Take();
    return c && c->Run("DELETE FROM tokens WHERE player_id = $1", Params().Text(playerId)).ok();
}

TokenLookup PostgresStorage::FindToken(const std::string& tokenHash) {
    Lease c = Take();
    if (!c) return {std::nullopt, true};
    Result r = c->Run(
        "SELECT p.id, p.name FROM tokens t JOIN players p ON p.id = t.player_id WHERE t.hash = $1 AND t.expires_at > $2",
        Params().Bytes(tokenHash).Int(Now()));
    if (!r.ok()) return {std::nullopt, true};
    if (r.rows() == 0) return {std::nullopt, false};
    return {Identity{r.Text(0, 0), r.Text(0, 1)}, false};
}

std::optional<NamedAccount> PostgresStorage::FindNamed(const std::string& nameKey) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r = c->Run("SELECT id, name, password_hash FROM players WHERE name_key = $1 AND password_hash IS NOT NULL",
                      Params().Text(nameKey));
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return NamedAccount{{r.Text(0, 0), r.Text(0, 1)}, r.Text(0, 2)};
}

std::optional<std::int64_t> PostgresStorage::Balance(const std::string& playerId) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r = c->Run("SELECT balance FROM players WHERE id = $1", Params().Text(playerId));
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return r.Int(0, 0);
}

std::optional<std::int64_t> PostgresStorage::SetPicture(const std::string& playerId, const std::string& contentType,
                                                        const std::string& bytes, std::int64_t quotaBytes,
                                                        bool& full) {
    std::int64_t version = 0;
    bool ok = Transact([&](Connection& c) {
        full = false;
        // The total's row lock puts uploads in a line, so each one's sum sees the one before.
        Result lock = c.Run("SELECT value FROM meta WHERE key = 'picture_bytes' FOR UPDATE");
        if (!lock.ok()) return Failed(lock, "the picture total");
        Result total = c.Run(
            "UPDATE meta SET value = value + $2 - "
            "COALESCE((SELECT octet_length(data) FROM pictures WHERE player_id = $1), 0) "
            "WHERE key = 'picture_bytes' RETURNING value",
            Params().Text(playerId).Int(static_cast<std::int64_t>(bytes.size())));
        if (!total.ok() || total.rows() != 1) return Failed(total, "the picture total");
        if (total.Int(0, 0) > quotaBytes) {
            full = true;
            return Tx::Failed;
        }
        Result r = c.Run(
            "INSERT INTO pictures (player_id, content_type, data, version) VALUES ($1, $2, $3, 1) "
            "ON CONFLICT (player_id) DO UPDATE SET content_type = excluded.content_type, data = excluded.data, "
            "version = pictures.version + 1 RETURNING version",
            Params().Text(playerId).Text(contentType).Bytes(bytes));
        if (!r.ok() || r.rows() != 1) return Failed(r, "a picture");
        version = r.Int(0, 0);
        return Tx::Commit;
    });
    if (!ok) return std::nullopt;
    return version;
}

std::optional<std::int64_t> PostgresStorage::PictureVersion(const std::string& playerId) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r = c->Run("SELECT version FROM pictures WHERE player_id = $1", Params().Text(playerId));
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return r.Int(0, 0);
}

std::optional<Picture> PostgresStorage::GetPicture(const std::string& playerId) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r =
        c->Run("SELECT content_type, data, version FROM pictures WHERE player_id = $1", Params().Text(playerId));
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return Picture{r.Text(0, 0), r.Bytes(0, 1), r.Int(0, 2)};
}

int PostgresStorage::Sweep(std::int64_t now, std::int64_t guestsSeenBefore) {
    int dropped = 0;
    Transact([&](Connection& c) {
        dropped = 0;
        // Guests locked right now are busy (or another instance's sweep has
        // them): skipped, not waited for.
        Result gone = c.Run(
            "SELECT id FROM players WHERE password_hash IS NULL AND last_seen < $1 LIMIT 10000 "
            "FOR UPDATE SKIP LOCKED",
            Params().Int(guestsSeenBefore));
        if (!gone.ok()) return Failed(gone, "the sweep");
        std::vector<std::string> ids;
        for (int i = 0; i < gone.rows(); ++i) ids.push_back(gone.Text(i, 0));
        std::string list = pg::ArrayLiteral(ids);
        // Their debits and ledger go with them, and so do their balances: the
        // ledger still adds up.
        static const char* const kSteps[] = {
            "UPDATE meta SET value = value - (SELECT COALESCE(SUM(octet_length(data)), 0) FROM pictures "
            "WHERE player_id = ANY ($1::text[])) WHERE key = 'picture_bytes'",
            "DELETE FROM pictures WHERE player_id = ANY ($1::text[])",
            "DELETE FROM debits WHERE player_id = ANY ($1::text[])",
            "DELETE FROM ledger WHERE player_id = ANY ($1::text[])",
            "DELETE FROM tokens WHERE player_id = ANY ($1::text[])",
            "DELETE FROM players WHERE id = ANY ($1::text[])",
        };
        for (const char* sql : kSteps) {
            Result r = c.Run(sql, Params().Text(list));
            if (!r.ok()) return Failed(r, "the sweep");
            dropped = static_cast<int>(r.affected());  // the last step's: the players
        }
        Result expired = c.Run("DELETE FROM tokens WHERE expires_at <= $1", Params().Int(now));
        if (!expired.ok()) return Failed(expired, "the sweep");
        return Tx::Commit;
    });
    return dropped;
}

bool PostgresStorage::Healthy() {
    // Twice: the first may find a connection the server has dropped since.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Lease c = Take();
        if (c && c->Run("SELECT 1").ok()) return true;
    }
    return false;
}

}  // namespace crossrace::web
