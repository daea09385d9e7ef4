#include "PostgresSchema.h"

namespace crossrace::web::pg::schema {

namespace {

// Any number the instances agree on: pg_advisory_xact_lock takes a bigint.
constexpr const char* kLock = "SELECT pg_advisory_xact_lock(7650022)";

// As on SQLite: a balance is the sum of its ledger rows, a match is keyed by
// its relay's commitment, refused stakes are not kept. The unique indexes are
// what decide between instances racing on the same request or match.
constexpr const char* kCreate = R"sql(
CREATE TABLE players (
    id            TEXT PRIMARY KEY,
    name          TEXT NOT NULL,
    name_key      TEXT,
    password_hash TEXT,
    balance       BIGINT NOT NULL CHECK (balance >= 0),
    created_at    BIGINT NOT NULL,
    last_seen     BIGINT NOT NULL
);
CREATE UNIQUE INDEX players_by_name_key ON players (name_key) WHERE name_key IS NOT NULL;
CREATE INDEX guests_by_last_seen ON players (last_seen) WHERE password_hash IS NULL;
CREATE TABLE tokens (
    hash       BYTEA PRIMARY KEY,
    player_id  TEXT NOT NULL REFERENCES players (id),
    created_at BIGINT NOT NULL,  -- microseconds: the oldest of a player's goes first
    expires_at BIGINT NOT NULL
);
CREATE INDEX tokens_by_player ON tokens (player_id, created_at);
CREATE TABLE debits (
    player_id     TEXT NOT NULL REFERENCES players (id),
    request_id    TEXT NOT NULL,
    amount        BIGINT NOT NULL,
    use_of        TEXT NOT NULL,
    notes         TEXT NOT NULL,
    balance_after BIGINT NOT NULL,
    match_id      TEXT,
    created_at    BIGINT NOT NULL,
    PRIMARY KEY (player_id, request_id)
);
CREATE UNIQUE INDEX debits_by_match ON debits (match_id, player_id) WHERE match_id IS NOT NULL;
CREATE TABLE ledger (
    id         BIGSERIAL PRIMARY KEY,
    player_id  TEXT NOT NULL REFERENCES players (id),
    kind       TEXT NOT NULL CHECK (kind IN ('opening', 'stake', 'prize', 'refund')),
    amount     BIGINT NOT NULL,
    match_id   TEXT,
    created_at BIGINT NOT NULL
);
CREATE INDEX ledger_by_player ON ledger (player_id);
CREATE UNIQUE INDEX ledger_once ON ledger (match_id, player_id, kind) WHERE match_id IS NOT NULL;
CREATE TABLE matches (
    match_id      TEXT PRIMARY KEY,
    room          TEXT NOT NULL,
    stake         BIGINT NOT NULL,
    first_paid_at BIGINT NOT NULL,
    state         INTEGER NOT NULL DEFAULT 0,  -- 0 open, 1 settled, 2 refunded
    winner        TEXT,
    prize         BIGINT NOT NULL DEFAULT 0,
    digest        TEXT,
    closed_at     BIGINT,
    mode          TEXT NOT NULL DEFAULT '',
    seat_count    INTEGER NOT NULL DEFAULT 0,
    seq           BIGSERIAL  -- orders matches by when they were first known
);
CREATE INDEX matches_open ON matches (first_paid_at) WHERE state = 0;
CREATE INDEX matches_by_seq ON matches (seq);
CREATE TABLE match_seats (
    match_id TEXT NOT NULL REFERENCES matches (match_id),
    seat     INTEGER NOT NULL,
    user_id  TEXT NOT NULL,     -- computer seats too: no player row
    place    INTEGER NOT NULL,  -- 1 first; 0 not ranked
    points   INTEGER NOT NULL,
    PRIMARY KEY (match_id, seat)
);
CREATE INDEX match_seats_by_user ON match_seats (user_id);
CREATE TABLE records (
    match_id TEXT PRIMARY KEY REFERENCES matches (match_id),
    data     BYTEA NOT NULL
);
CREATE INDEX ledger_prizes ON ledger (created_at, player_id) WHERE kind = 'prize';
CREATE TABLE pictures (
    player_id    TEXT PRIMARY KEY REFERENCES players (id),
    content_type TEXT NOT NULL,
    data         BYTEA NOT NULL,
    version      BIGINT NOT NULL
);
CREATE TABLE meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);
INSERT INTO meta VALUES ('picture_bytes', 0);
)sql";

int Version(Connection& c, bool& ok) {
    Result r = c.Run("SELECT to_regclass('schema_version') IS NOT NULL");
    ok = r.ok() && r.rows() == 1;
    if (!ok || r.Text(0, 0) != "t") return 0;
    Result v = c.Run("SELECT version FROM schema_version");
    ok = v.ok() && v.rows() == 1;
    return ok ? static_cast<int>(v.Int(0, 0)) : 0;
}

}  // namespace

bool Migrate(Connection& c, std::string& error) {
    std::string ignored;
    if (!c.Exec("BEGIN", error)) return false;
    bool ok = c.Exec(kLock, error);
    bool read = false;
    int version = ok ? Version(c, read) : 0;
    if (ok && !read) {
        error = "the schema's version cannot be read";
        ok = false;
    }
    if (ok && version == 0) {
        ok = c.Exec(kCreate, error) &&
             c.Exec("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1)",
                    error);
    } else if (ok && version != kVersion) {
        error = "the database has schema version " + std::to_string(version) + ", this program knows " +
                std::to_string(kVersion);
        ok = false;
    }
    if (ok) return c.Exec("COMMIT", error);
    c.Exec("ROLLBACK", ignored);
    return false;
}

bool Current(Connection& c, std::string& error) {
    bool read = false;
    int version = Version(c, read);
    if (read && version == kVersion) return true;
    if (!read)
        error = "the schema's version cannot be read";
    else if (version == 0)
        error = "the database has no tables yet: run crossrace-web --db URL --migrate first";
    else
        error = "the database has schema version " + std::to_string(version) + ", this program knows " +
                std::to_string(kVersion) + (version < kVersion ? ": run crossrace-web --db URL --migrate" : "");
    return false;
}

bool CheckLedger(Connection& c, std::string& error) {
    Result r = c.Run(
        "SELECT COUNT(*) FROM players p WHERE balance <> "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.player_id = p.id)");
    if (!r.ok() || r.rows() != 1) {
        error = "its balances could not be checked against its ledger";
        return false;
    }
    if (r.Int(0, 0) == 0) return true;
    error = std::to_string(r.Int(0, 0)) + " balances do not match their ledger";
    return false;
}

}  // namespace crossrace::web::pg::schema
