#include "Schema.h"

#include <string>

namespace crossrace::web::schema {

namespace {

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The first column of the first row, or fallback.
std::int64_t Scalar(sqlite3* db, const char* sql, std::int64_t fallback) {
    sqlite3_stmt* s = nullptr;
    std::int64_t v = fallback;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

// opening: what the account started with, so that its balance can be checked
// against its debits. Refused stakes are not kept: they changed nothing.
constexpr const char* kCreate = R"sql(
CREATE TABLE players (
    id            TEXT PRIMARY KEY,
    name          TEXT NOT NULL,
    name_key      TEXT,
    password_hash TEXT,
    balance       INTEGER NOT NULL CHECK (balance >= 0),
    created_at    INTEGER NOT NULL,
    opening       INTEGER NOT NULL,
    last_seen     INTEGER NOT NULL
);
CREATE UNIQUE INDEX players_by_name_key ON players (name_key) WHERE name_key IS NOT NULL;
CREATE INDEX guests_by_last_seen ON players (last_seen) WHERE password_hash IS NULL;
CREATE TABLE tokens (
    hash       BLOB PRIMARY KEY,
    player_id  TEXT NOT NULL REFERENCES players (id),
    created_at INTEGER NOT NULL,  -- microseconds: the oldest of a player's goes first
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX tokens_by_player ON tokens (player_id, created_at);
CREATE TABLE debits (
    player_id     TEXT NOT NULL REFERENCES players (id),
    request_id    TEXT NOT NULL,
    amount        INTEGER NOT NULL,
    use_of        TEXT NOT NULL,
    notes         TEXT NOT NULL,
    refused       INTEGER NOT NULL,
    balance_after INTEGER NOT NULL,
    created_at    INTEGER NOT NULL,
    PRIMARY KEY (player_id, request_id)
) WITHOUT ROWID;
CREATE TABLE pictures (
    player_id    TEXT PRIMARY KEY REFERENCES players (id),
    content_type TEXT NOT NULL,
    data         BLOB NOT NULL,
    version      INTEGER NOT NULL
);
CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO meta VALUES ('running', 0);
INSERT INTO meta VALUES ('picture_bytes', 0);
PRAGMA user_version = 2;
)sql";

// From the first schema: openings are what the balances and kept debits
// imply; tokens get the lifetime they would have had.
constexpr const char* kFrom1 = R"sql(
DELETE FROM debits WHERE refused = 1;
ALTER TABLE players ADD COLUMN opening INTEGER NOT NULL DEFAULT 0;
ALTER TABLE players ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0;
UPDATE players SET last_seen = created_at,
    opening = balance + (SELECT COALESCE(SUM(amount), 0) FROM debits WHERE player_id = players.id);
CREATE INDEX guests_by_last_seen ON players (last_seen) WHERE password_hash IS NULL;
ALTER TABLE tokens ADD COLUMN expires_at INTEGER NOT NULL DEFAULT 0;
UPDATE tokens SET expires_at = created_at + 604800, created_at = created_at * 1000000;
CREATE INDEX tokens_by_player ON tokens (player_id, created_at);
CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO meta VALUES ('running', 0);
INSERT INTO meta VALUES ('picture_bytes', (SELECT COALESCE(SUM(LENGTH(data)), 0) FROM pictures));
PRAGMA user_version = 2;
)sql";

}  // namespace

bool Migrate(sqlite3* db, std::string& error) {
    std::string ignored;
    if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
    std::int64_t version = Scalar(db, "PRAGMA user_version", -1);
    bool ok = true;
    if (version == 0) {
        ok = Exec(db, kCreate, error);
    } else if (version == 1) {
        ok = Exec(db, kFrom1, error);
    } else if (version != kVersion) {
        error = "the database has schema version " + std::to_string(version) + ", this program knows " +
                std::to_string(kVersion);
        ok = false;
    }
    if (ok) return Exec(db, "COMMIT", error);
    Exec(db, "ROLLBACK", ignored);
    return false;
}

bool CheckLedger(sqlite3* db, std::string& error) {
    std::int64_t wrong = Scalar(db,
                                "SELECT COUNT(*) FROM players WHERE balance != opening - "
                                "(SELECT COALESCE(SUM(amount), 0) FROM debits WHERE player_id = players.id "
                                "AND refused = 0)",
                                -1);
    if (wrong == 0) return true;
    error = wrong < 0 ? "its balances could not be checked against its debits"
                      : std::to_string(wrong) +
                            " balances do not match their debits: the file is damaged (a lost or broken -wal "
                            "file after a crash does this). Restore the database and its -wal file from a backup; "
                            "do not start on this one";
    return false;
}

bool OpenRun(sqlite3* db, bool walWasThere, std::string& error) {
    // The mark is checkpointed into the main file, so it survives the loss
    // of the log; a clean stop clears it. Set, with no log beside the file,
    // means the last run crashed and its log is gone.
    if (Scalar(db, "SELECT value FROM meta WHERE key = 'running'", 0) == 1 && !walWasThere) {
        error =
            "the last run did not stop cleanly and its -wal file is missing, so answered debits may be lost. "
            "Put the -wal file back, or restore a backup; to take the file as it is, run: sqlite3 FILE "
            "\"UPDATE meta SET value = 0 WHERE key = 'running'\"";
        return false;
    }
    return Exec(db, "UPDATE meta SET value = 1 WHERE key = 'running'; PRAGMA wal_checkpoint(TRUNCATE);", error);
}

void CloseRun(sqlite3* db) {
    std::string ignored;
    Exec(db, "UPDATE meta SET value = 0 WHERE key = 'running'", ignored);
}

}  // namespace crossrace::web::schema
