// What the players read of their matches: history, records, statistics and
// the week's prizes, all from the rows the payouts wrote.
#include "SqliteQuery.h"
#include "SqliteStorage.h"

namespace crossrace::web {

using sqlite::Query;

std::optional<std::vector<HistoryEntry>> SqliteStorage::History(const std::string& playerId, int limit) {
    Lease c = Read();
    if (!c) return std::nullopt;
    Query q(*c,
            "SELECT m.match_id, COALESCE(m.closed_at, m.first_paid_at), m.mode, m.seat_count, m.stake, m.state, "
            "COALESCE(s.place, 0), COALESCE(s.points, 0), "
            "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.match_id = m.match_id AND l.player_id = ?1 "
            "AND l.kind IN ('prize', 'refund')), "
            "EXISTS (SELECT 1 FROM records r WHERE r.match_id = m.match_id) "
            "FROM matches m LEFT JOIN match_seats s ON s.match_id = m.match_id AND s.user_id = ?1 "
            "WHERE m.match_id IN (SELECT match_id FROM debits WHERE player_id = ?1 AND match_id IS NOT NULL "
            "UNION SELECT match_id FROM match_seats WHERE user_id = ?1) "
            "ORDER BY m.seq DESC LIMIT ?2");
    q.Bind(1, playerId).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<HistoryEntry> list;
    while (q.Step()) {
        HistoryEntry e;
        e.match = q.Text(0);
        e.at = q.Int(1);
        e.mode = q.Text(2);
        e.seats = static_cast<int>(q.Int(3));
        e.stake = q.Int(4);
        e.state = static_cast<MatchState>(q.Int(5));
        e.place = static_cast<int>(q.Int(6));
        e.points = static_cast<int>(q.Int(7));
        e.paid = q.Int(8);
        e.record = q.Int(9) != 0;
        list.push_back(std::move(e));
    }
    if (!q.ok()) return std::nullopt;
    return list;
}

RecordLookup SqliteStorage::Record(const std::string& match, const std::string& playerId) {
    RecordLookup r;
    Lease c = Read();
    if (!c) return r;
    Query q(*c,
            "SELECT EXISTS (SELECT 1 FROM match_seats WHERE match_id = ?1 AND user_id = ?2) "
            "OR EXISTS (SELECT 1 FROM debits WHERE match_id = ?1 AND player_id = ?2), "
            "(SELECT data FROM records WHERE match_id = ?1) FROM matches WHERE match_id = ?1");
    q.Bind(1, match).Bind(2, playerId);
    if (!q.Step()) {
        r.outcome = q.ok() ? RecordLookup::Outcome::NoSuchMatch : RecordLookup::Outcome::Failed;
        return r;
    }
    if (q.Int(0) == 0) {
        r.outcome = RecordLookup::Outcome::NotAPlayer;
        return r;
    }
    r.bytes = q.Blob(1);
    r.outcome = r.bytes.empty() ? RecordLookup::Outcome::NoRecord : RecordLookup::Outcome::Found;
    return r;
}

std::optional<PlayerStats> SqliteStorage::Stats(const std::string& playerId) {
    Lease c = Read();
    if (!c) return std::nullopt;
    Query q(*c,
            "SELECT COUNT(*), COALESCE(SUM(s.place = 1), 0) FROM match_seats s "
            "JOIN matches m ON m.match_id = s.match_id WHERE s.user_id = ?1 AND m.state = 1");
    q.Bind(1, playerId);
    if (!q.Step()) return std::nullopt;
    PlayerStats st;
    st.played = q.Int(0);
    st.won = q.Int(1);
    st.lost = st.played - st.won;
    return st;
}

Leaderboard SqliteStorage::Leaders(std::int64_t since, const std::string& playerId, int limit) {
    Leaderboard b;
    b.failed = true;
    Lease c = Read();
    if (!c) return b;
    {
        Query q(*c,
                "SELECT l.player_id, p.name, SUM(l.amount) AS won FROM ledger l JOIN players p ON p.id = l.player_id "
                "WHERE l.kind = 'prize' AND l.created_at >= ?1 GROUP BY l.player_id "
                "ORDER BY won DESC, l.player_id LIMIT ?2");
        q.Bind(1, since).Bind(2, static_cast<std::int64_t>(limit));
        while (q.Step()) b.top.push_back({q.Text(0), q.Text(1), q.Int(2)});
        if (!q.ok()) return b;
    }
    {
        Query q(*c,
                "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE kind = 'prize' AND created_at >= ?1 "
                "AND player_id = ?2");
        q.Bind(1, since).Bind(2, playerId);
        if (!q.Step()) return b;
        b.ownWon = q.Int(0);
    }
    if (b.ownWon > 0) {
        Query q(*c,
                "SELECT COUNT(*) FROM (SELECT player_id FROM ledger WHERE kind = 'prize' AND created_at >= ?1 "
                "GROUP BY player_id HAVING SUM(amount) > ?2)");
        q.Bind(1, since).Bind(2, b.ownWon);
        if (!q.Step()) return b;
        b.ownPlace = q.Int(0) + 1;
    }
    b.failed = false;
    return b;
}

}  // namespace crossrace::web
