// Tokens: issued with a lifetime, at most a few live per player, renewed,
// dropped one at a time or all together.
#include "SqliteQuery.h"
#include "SqliteStorage.h"

namespace crossrace::web {

using sqlite::Now;
using sqlite::NowMicros;
using sqlite::Query;

bool SqliteStorage::InsertToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires) {
    Connection& w = *writer_;
    {
        Query q(w, "INSERT INTO tokens (hash, player_id, created_at, expires_at) VALUES (?1, ?2, ?3, ?4)");
        q.BindBlob(1, tokenHash).Bind(2, playerId).Bind(3, NowMicros()).Bind(4, expires);
        q.Step();
        if (!q.ok()) return false;
    }
    {
        // Signing in is also being seen: a guest that does it is kept.
        Query q(w, "UPDATE players SET last_seen = ?2 WHERE id = ?1");
        q.Bind(1, playerId).Bind(2, Now());
        q.Step();
        if (!q.ok()) return false;
    }
    // The newest kMaxTokens stay; a sign-in on a further device retires the oldest.
    Query q(w,
            "DELETE FROM tokens WHERE player_id = ?1 AND hash NOT IN "
            "(SELECT hash FROM tokens WHERE player_id = ?1 ORDER BY created_at DESC LIMIT ?2)");
    q.Bind(1, playerId).Bind(2, std::int64_t{kMaxTokens});
    q.Step();
    return q.ok();
}

bool SqliteStorage::AddToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires) {
    return batcher_->Run([&](sqlite3*) { return InsertToken(playerId, tokenHash, expires); });
}

bool SqliteStorage::RenewToken(const std::string& oldHash, const std::string& newHash, std::int64_t expires,
                               bool& failed) {
    bool known = false;
    failed = !batcher_->Run([&](sqlite3*) {
        std::string playerId;
        {
            Query q(*writer_,
                    "UPDATE tokens SET expires_at = MIN(expires_at, ?2) WHERE hash = ?1 AND expires_at > ?3 "
                    "RETURNING player_id");
            q.BindBlob(1, oldHash).Bind(2, Now() + kTokenGrace).Bind(3, Now());
            if (q.Step()) {
                playerId = q.Text(0);
                while (q.Step()) {
                }
            }
            if (!q.ok()) return false;
        }
        if (playerId.empty()) return true;
        known = true;
        return InsertToken(playerId, newHash, expires);
    });
    return known && !failed;
}

bool SqliteStorage::DropToken(const std::string& tokenHash) {
    return batcher_->Run([&](sqlite3*) {
        Query q(*writer_, "DELETE FROM tokens WHERE hash = ?1");
        q.BindBlob(1, tokenHash);
        q.Step();
        return q.ok();
    });
}

bool SqliteStorage::DropTokens(const std::string& playerId) {
    return batcher_->Run([&](sqlite3*) {
        Query q(*writer_, "DELETE FROM tokens WHERE player_id = ?1");
        q.Bind(1, playerId);
        q.Step();
        return q.ok();
    });
}

TokenLookup SqliteStorage::FindToken(const std::string& tokenHash) {
    Lease c = Read();
    if (!c) return {std::nullopt, true};
    Query q(*c,
            "SELECT p.id, p.name FROM tokens t JOIN players p ON p.id = t.player_id "
            "WHERE t.hash = ?1 AND t.expires_at > ?2");
    q.BindBlob(1, tokenHash).Bind(2, Now());
    if (!q.Step()) return {std::nullopt, !q.ok()};
    return {Identity{q.Text(0), q.Text(1)}, false};
}

}  // namespace crossrace::web
