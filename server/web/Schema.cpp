#include "Schema.h"

#include <string>

#include "SqliteQuery.h"

namespace crossrace::web::schema {

using sqlite::Exec;

namespace {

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

// Every movement of coins is a row of the ledger (the opening too), so a
// balance is the sum of its rows. A match is keyed by its relay's
// commitment: room names come back after a relay restarts.
constexpr const char* kFrom2 = R"sql(
CREATE TABLE ledger (
    id         INTEGER PRIMARY KEY,
    player_id  TEXT NOT NULL REFERENCES players (id),
    kind       TEXT NOT NULL CHECK (kind IN ('opening', 'stake', 'prize', 'refund')),
    amount     INTEGER NOT NULL,
    match_id   TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX ledger_by_player ON ledger (player_id);
CREATE UNIQUE INDEX ledger_once ON ledger (match_id, player_id, kind) WHERE match_id IS NOT NULL;
INSERT INTO ledger (player_id, kind, amount, created_at) SELECT id, 'opening', opening, created_at FROM players;
INSERT INTO ledger (player_id, kind, amount, created_at)
    SELECT player_id, 'stake', -amount, created_at FROM debits WHERE refused = 0;
ALTER TABLE debits ADD COLUMN match_id TEXT;
CREATE UNIQUE INDEX debits_by_match ON debits (match_id, player_id) WHERE match_id IS NOT NULL;
CREATE TABLE matches (
    match_id      TEXT PRIMARY KEY,
    room          TEXT NOT NULL,
    stake         INTEGER NOT NULL,
    first_paid_at INTEGER NOT NULL,
    state         INTEGER NOT NULL DEFAULT 0,  -- 0 open, 1 settled, 2 refunded
    winner        TEXT,
    prize         INTEGER NOT NULL DEFAULT 0,
    digest        TEXT,
    closed_at     INTEGER
) WITHOUT ROWID;
CREATE INDEX matches_open ON matches (first_paid_at) WHERE state = 0;
PRAGMA user_version = 3;
)sql";

// What the relays report beyond the payout: each seat's place and points, and
// the relay's record, for the players' history and replays. Free matches are
// kept too (stake 0). seq orders matches by when they were first known.
constexpr const char* kFrom3 = R"sql(
ALTER TABLE matches ADD COLUMN mode TEXT NOT NULL DEFAULT '';
ALTER TABLE matches ADD COLUMN seat_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE matches ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;
UPDATE matches SET seq = (SELECT COUNT(*) FROM matches o WHERE o.first_paid_at < matches.first_paid_at
    OR (o.first_paid_at = matches.first_paid_at AND o.match_id <= matches.match_id));
CREATE INDEX matches_by_seq ON matches (seq);
CREATE TABLE match_seats (
    match_id TEXT NOT NULL REFERENCES matches (match_id),
    seat     INTEGER NOT NULL,
    user_id  TEXT NOT NULL,  -- computer seats too: no player row
    place    INTEGER NOT NULL,  -- 1 first; 0 not ranked
    points   INTEGER NOT NULL,
    PRIMARY KEY (match_id, seat)
) WITHOUT ROWID;
CREATE INDEX match_seats_by_user ON match_seats (user_id);
CREATE TABLE records (
    match_id TEXT PRIMARY KEY REFERENCES matches (match_id),
    data     BLOB NOT NULL
) WITHOUT ROWID;
CREATE INDEX ledger_prizes ON ledger (created_at, player_id) WHERE kind = 'prize';
PRAGMA user_version = 4;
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
        ok = Exec(db, kCreate, error) && Exec(db, kFrom2, error) && Exec(db, kFrom3, error);
    } else if (version == 1) {
        ok = Exec(db, kFrom1, error) && Exec(db, kFrom2, error) && Exec(db, kFrom3, error);
    } else if (version == 2) {
        ok = Exec(db, kFrom2, error) && Exec(db, kFrom3, error);
    } else if (version == 3) {
        ok = Exec(db, kFrom3, error);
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
                                "SELECT COUNT(*) FROM players WHERE balance != "
                                "(SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = players.id)",
                                -1);
    if (wrong == 0) return true;
    error = wrong < 0 ? "its balances could not be checked against its ledger"
                      : std::to_string(wrong) +
                            " balances do not match their ledger: the file is damaged (a lost or broken -wal "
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
