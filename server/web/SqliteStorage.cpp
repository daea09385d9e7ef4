#include "SqliteStorage.h"

#include "LogCheck.h"
#include "Schema.h"
#include "SqliteQuery.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace crossrace::web {

using sqlite::Exec;
using sqlite::Now;
using sqlite::NowMicros;
using sqlite::Query;

namespace {

sqlite3* OpenConnection(const std::string& path, bool create, std::string& error) {
    sqlite3* db = nullptr;
    // Without the create flag, used for readers, a missing file is an error and not a new empty
    // database.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // FULL: a commit is on disk before its callers hear of it.
    if (!Exec(db, "PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;", error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

Connection::~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

// Compiles a statement on first use and returns the cached one afterwards. The connection keeps
// ownership, so callers reset it but never finalize it. A failed compile is not cached and is
// tried again on the next call.
sqlite3_stmt* Connection::Prepared(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "crossrace-web: a statement does not compile: %s\n", sqlite3_errmsg(db_));
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            error = "cannot make the folder " + parent.string() + ": " + ec.message();
            return nullptr;
        }
        ::chmod(parent.c_str(), 0700);
    }
    bool fresh = !std::filesystem::exists(path, ec);
    bool walWasThere = std::filesystem::exists(path + "-wal", ec);
    if (walWasThere && !LogIsWhole(path + "-wal", error)) return nullptr;
    sqlite3* db = OpenConnection(path, true, error);
    if (!db) return nullptr;
    // It holds password hashes: its owner's only. SQLite gives the -wal and
    // -shm files the same mode.
    if (fresh) ::chmod(path.c_str(), 0600);
    auto writer = std::make_unique<Connection>(db);
    if (!Exec(db, "PRAGMA journal_mode = WAL", error) || !schema::Migrate(db, error)) return nullptr;
    if (!schema::CheckLedger(db, error) || !schema::OpenRun(db, walWasThere || fresh, error)) return nullptr;
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(path, std::move(writer)));
}

// The batcher is built from writer_'s handle, so writer_ has to be initialised before batcher_;
// that order follows the members' declaration in the class.
SqliteStorage::SqliteStorage(std::string path, std::unique_ptr<Connection> writer)
    : path_(std::move(path)), writer_(std::move(writer)), batcher_(std::make_unique<WriteBatcher>(writer_->db())) {}

SqliteStorage::~SqliteStorage() {
    batcher_.reset();
    schema::CloseRun(writer_->db());
}

SqliteStorage::Lease::~Lease() {
    // Null if no reader could be opened or if the connection was moved on; such a lease has
    // nothing to give back.
    if (!c_) return;
    std::lock_guard lock(owner_.poolMutex_);
    owner_.pool_.push_back(std::move(c_));
}

SqliteStorage::Lease SqliteStorage::Read() {
    {
        // The lock covers only the pool. A new connection is opened after it is released, so a
        // slow open does not hold up other readers, and the pool grows to the number in use at
        // once.
        std::lock_guard lock(poolMutex_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    std::string error;
    sqlite3* db = OpenConnection(path_, false, error);
    if (!db) {
        std::fprintf(stderr, "crossrace-web: cannot open a reader on the database: %s\n", error.c_str());
        // Callers have to test the lease before using it, since a failed open still returns one.
        return Lease(*this, nullptr);
    }
    return Lease(*this, std::make_unique<Connection>(db));
}

CreateResult SqliteStorage::CreatePlayer(const NewPlayer& p) {
    CreateResult result = CreateResult::Failed;
    bool ok = batcher_->Run([&](sqlite3*) {
        Connection& w = *writer_;
        {
            Query q(w, "SELECT 1 FROM players WHERE id = ?1");
            q.Bind(1, p.playerId);
            if (q.Step()) {
                result = CreateResult::IdTaken;
                return false;
            }
            if (!q.ok()) return false;
        }
        if (p.nameKey) {
            Query q(w, "SELECT 1 FROM players WHERE name_key = ?1");
            q.Bind(1, *p.nameKey);
            if (q.Step()) {
                result = CreateResult::NameTaken;
                return false;
            }
            if (!q.ok()) return false;
        }
        Query insert(w,
                     "INSERT INTO players (id, name, name_key, password_hash, balance, created_at, opening, last_seen) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)");
        insert.Bind(1, p.playerId).Bind(2, p.name).BindOptional(3, p.nameKey).BindOptional(4, p.passwordHash);
        insert.Bind(5, p.balance).Bind(6, Now());
        insert.Step();
        if (!insert.ok()) return false;
        Query opening(w, "INSERT INTO ledger (player_id, kind, amount, created_at) VALUES (?1, 'opening', ?2, ?3)");
        opening.Bind(1, p.playerId).Bind(2, p.balance).Bind(3, Now());
        opening.Step();
        if (!opening.ok()) return false;
        Query token(w, "INSERT INTO tokens (hash, player_id, created_at, expires_at) VALUES (?1, ?2, ?3, ?4)");
        token.BindBlob(1, p.tokenHash).Bind(2, p.playerId).Bind(3, NowMicros()).Bind(4, p.tokenExpires);
        token.Step();
        if (!token.ok()) return false;
        result = CreateResult::Created;
        return true;
    });
    if (!ok && result == CreateResult::Created) result = CreateResult::Failed;
    return result;
}

UpgradeResult SqliteStorage::NameGuest(const std::string& playerId, const std::string& name, const std::string& nameKey,
                                       const std::string& passwordHash) {
    UpgradeResult result = UpgradeResult::Failed;
    bool ok = batcher_->Run([&](sqlite3*) {
        Connection& w = *writer_;
        {
            Query q(w, "SELECT 1 FROM players WHERE name_key = ?1");
            q.Bind(1, nameKey);
            if (q.Step()) {
                result = UpgradeResult::NameTaken;
                return false;
            }
            if (!q.ok()) return false;
        }
        // Only a guest row changes; two upgrades at once cannot both win.
        Query update(w,
                     "UPDATE players SET name = ?2, name_key = ?3, password_hash = ?4, last_seen = ?5 "
                     "WHERE id = ?1 AND password_hash IS NULL");
        update.Bind(1, playerId).Bind(2, name).Bind(3, nameKey).Bind(4, passwordHash).Bind(5, Now());
        update.Step();
        if (!update.ok()) return false;
        if (sqlite3_changes(w.db()) != 1) {
            result = UpgradeResult::HasPassword;
            return false;
        }
        result = UpgradeResult::Upgraded;
        return true;
    });
    if (!ok && result == UpgradeResult::Upgraded) result = UpgradeResult::Failed;
    return result;
}

std::optional<NamedAccount> SqliteStorage::FindNamed(const std::string& nameKey) {
    Lease c = Read();
    if (!c) return std::nullopt;
    // Players without a password are left out. A failed read also gives nullopt, just like an
    // unknown name.
    Query q(*c, "SELECT id, name, password_hash FROM players WHERE name_key = ?1 AND password_hash IS NOT NULL");
    q.Bind(1, nameKey);
    if (!q.Step()) return std::nullopt;
    return NamedAccount{{q.Text(0), q.Text(1)}, q.Text(2)};
}

std::optional<std::int64_t> SqliteStorage::Balance(const std::string& playerId) {
    Lease c = Read();
    if (!c) return std::nullopt;
    Query q(*c, "SELECT balance FROM players WHERE id = ?1");
    q.Bind(1, playerId);
    if (!q.Step()) return std::nullopt;
    return q.Int(0);
}

std::optional<std::int64_t> SqliteStorage::SetPicture(const std::string& playerId, const std::string& contentType,
                                                      const std::string& bytes, std::int64_t quotaBytes, bool& full) {
    std::int64_t version = 0;
    full = false;
    bool ok = batcher_->Run([&](sqlite3*) {
        Connection& w = *writer_;
        {
            // The running total, less the picture this one replaces.
            Query q(w,
                    "UPDATE meta SET value = value + ?2 - "
                    "COALESCE((SELECT LENGTH(data) FROM pictures WHERE player_id = ?1), 0) "
                    "WHERE key = 'picture_bytes' RETURNING value");
            q.Bind(1, playerId).Bind(2, static_cast<std::int64_t>(bytes.size()));
            if (!q.Step()) return false;
            std::int64_t total = q.Int(0);
            while (q.Step()) {
            }
            if (!q.ok()) return false;
            if (total > quotaBytes) {
                full = true;
                return false;
            }
        }
        Query q(w,
                "INSERT INTO pictures (player_id, content_type, data, version) VALUES (?1, ?2, ?3, 1) "
                "ON CONFLICT (player_id) DO UPDATE SET content_type = excluded.content_type, data = excluded.data, "
                "version = version + 1 RETURNING version");
        q.Bind(1, playerId).Bind(2, contentType).BindBlob(3, bytes);
        if (!q.Step()) return false;
        version = q.Int(0);
        while (q.Step()) {
        }
        return q.ok();
    });
    if (!ok) return std::nullopt;
    return version;
}

int SqliteStorage::Sweep(std::int64_t now, std::int64_t guestsSeenBefore) {
    int dropped = 0;
    batcher_->Run([&](sqlite3* db) {
        // The guests' debits and ledger go with them: their balances go too, so the
        // ledger still adds up.
        static const char* const kSteps[] = {
            "CREATE TEMP TABLE IF NOT EXISTS gone (id TEXT PRIMARY KEY)",
            "DELETE FROM temp.gone",
            "INSERT INTO temp.gone SELECT id FROM players WHERE password_hash IS NULL AND last_seen < ?1 LIMIT 10000",
            "UPDATE meta SET value = value - (SELECT COALESCE(SUM(LENGTH(data)), 0) FROM pictures "
            "WHERE player_id IN temp.gone) WHERE key = 'picture_bytes'",
            "DELETE FROM pictures WHERE player_id IN temp.gone",
            "DELETE FROM debits WHERE player_id IN temp.gone",
            "DELETE FROM ledger WHERE player_id IN temp.gone",
            "DELETE FROM tokens WHERE player_id IN temp.gone OR expires_at <= ?2",
            "DELETE FROM players WHERE id IN temp.gone",
        };
        for (const char* sql : kSteps) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
            if (sqlite3_bind_parameter_count(s) >= 1) sqlite3_bind_int64(s, 1, guestsSeenBefore);
            if (sqlite3_bind_parameter_count(s) >= 2) sqlite3_bind_int64(s, 2, now);
            int rc = sqlite3_step(s);
            sqlite3_finalize(s);
            if (rc != SQLITE_DONE) return false;
            if (std::string_view(sql).rfind("DELETE FROM players", 0) == 0) dropped = sqlite3_changes(db);
        }
        return true;
    });
    return dropped;
}

bool SqliteStorage::Healthy() {
    Lease c = Read();
    if (!c) return false;
    Query q(*c, "SELECT 1");
    return q.Step();
}

std::optional<std::int64_t> SqliteStorage::PictureVersion(const std::string& playerId) {
    Lease c = Read();
    if (!c) return std::nullopt;
    // Leaves out the data column, so asking for the version does not load the picture.
    Query q(*c, "SELECT version FROM pictures WHERE player_id = ?1");
    q.Bind(1, playerId);
    if (!q.Step()) return std::nullopt;
    return q.Int(0);
}

std::optional<Picture> SqliteStorage::GetPicture(const std::string& playerId) {
    Lease c = Read();
    if (!c) return std::nullopt;
    // Type, bytes and version come from one row in one read, so they belong together even if a new
    // picture is being stored.
    Query q(*c, "SELECT content_type, data, version FROM pictures WHERE player_id = ?1");
    q.Bind(1, playerId);
    if (!q.Step()) return std::nullopt;
    return Picture{q.Text(0), q.Blob(1), q.Int(2)};
}

}  // namespace crossrace::web
