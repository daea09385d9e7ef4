// What the players read of their matches on PostgreSQL: history, records,
// statistics and the week's prizes, from the rows the payouts wrote.
#include "PostgresStorage.h"

namespace crossrace::web {

using pg::Params;
using pg::Result;

std::optional<std::vector<HistoryEntry>> PostgresStorage::History(const std::string& playerId, int limit) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r = c->Run(
        "SELECT m.match_id, COALESCE(m.closed_at, m.first_paid_at), m.mode, m.seat_count, m.stake, m.state, "
        "COALESCE(s.place, 0), COALESCE(s.points, 0), "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.match_id = m.match_id AND l.player_id = $1 "
        "AND l.kind IN ('prize', 'refund')), "
        "EXISTS (SELECT 1 FROM records r WHERE r.match_id = m.match_id) "
        "FROM matches m LEFT JOIN match_seats s ON s.match_id = m.match_id AND s.user_id = $1 "
        "WHERE m.match_id IN (SELECT match_id FROM debits WHERE player_id = $1 AND match_id IS NOT NULL "
        "UNION SELECT match_id FROM match_seats WHERE user_id = $1) "
        "ORDER BY m.seq DESC LIMIT $2",
        Params().Text(playerId).Int(limit));
    if (!r.ok()) return std::nullopt;
    std::vector<HistoryEntry> list;
    for (int i = 0; i < r.rows(); ++i) {
        HistoryEntry e;
        e.match = r.Text(i, 0);
        e.at = r.Int(i, 1);
        e.mode = r.Text(i, 2);
        e.seats = static_cast<int>(r.Int(i, 3));
        e.stake = r.Int(i, 4);
        e.state = static_cast<MatchState>(r.Int(i, 5));
        e.place = static_cast<int>(r.Int(i, 6));
        e.points = static_cast<int>(r.Int(i, 7));
        e.paid = r.Int(i, 8);
        e.record = r.Text(i, 9) == "t";
        list.push_back(std::move(e));
    }
    return list;
}

RecordLookup PostgresStorage::Record(const std::string& match, const std::string& playerId) {
    RecordLookup out;
    Lease c = Take();
    if (!c) return out;
    Result r = c->Run(
        "SELECT EXISTS (SELECT 1 FROM match_seats WHERE match_id = $1 AND user_id = $2) "
        "OR EXISTS (SELECT 1 FROM debits WHERE match_id = $1 AND player_id = $2), "
        "(SELECT data FROM records WHERE match_id = $1) FROM matches WHERE match_id = $1",
        Params().Text(match).Text(playerId));
    if (!r.ok()) return out;
    if (r.rows() == 0) {
        out.outcome = RecordLookup::Outcome::NoSuchMatch;
        return out;
    }
    if (r.Text(0, 0) != "t") {
        out.outcome = RecordLookup::Outcome::NotAPlayer;
        return out;
    }
    if (!r.IsNull(0, 1)) out.bytes = r.Bytes(0, 1);
    out.outcome = out.bytes.empty() ? RecordLookup::Outcome::NoRecord : RecordLookup::Outcome::Found;
    return out;
}

std::optional<PlayerStats> PostgresStorage::Stats(const std::string& playerId) {
    Lease c = Take();
    if (!c) return std::nullopt;
    Result r = c->Run(
        "SELECT COUNT(*), COUNT(*) FILTER (WHERE s.place = 1) FROM match_seats s "
        "JOIN matches m ON m.match_id = s.match_id WHERE s.user_id = $1 AND m.state = 1",
        Params().Text(playerId));
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    PlayerStats st;
    st.played = r.Int(0, 0);
    st.won = r.Int(0, 1);
    st.lost = st.played - st.won;
    return st;
}

Leaderboard PostgresStorage::Leaders(std::int64_t since, const std::string& playerId, int limit) {
    Leaderboard b;
    b.failed = true;
    Lease c = Take();
    if (!c) return b;
    Result top = c->Run(
        "SELECT l.player_id, p.name, SUM(l.amount) AS won FROM ledger l JOIN players p ON p.id = l.player_id "
        "WHERE l.kind = 'prize' AND l.created_at >= $1 GROUP BY l.player_id, p.name "
        "ORDER BY won DESC, l.player_id COLLATE \"C\" LIMIT $2",
        Params().Int(since).Int(limit));
    if (!top.ok()) return b;
    for (int i = 0; i < top.rows(); ++i) b.top.push_back({top.Text(i, 0), top.Text(i, 1), top.Int(i, 2)});
    Result own = c->Run(
        "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE kind = 'prize' AND created_at >= $1 AND player_id = $2",
        Params().Int(since).Text(playerId));
    if (!own.ok() || own.rows() != 1) return b;
    b.ownWon = own.Int(0, 0);
    if (b.ownWon > 0) {
        Result above = c->Run(
            "SELECT COUNT(*) FROM (SELECT player_id FROM ledger WHERE kind = 'prize' AND created_at >= $1 "
            "GROUP BY player_id HAVING SUM(amount) > $2) AS more",
            Params().Int(since).Int(b.ownWon));
        if (!above.ok() || above.rows() != 1) return b;
        b.ownPlace = above.Int(0, 0) + 1;
    }
    b.failed = false;
    return b;
}

}  // namespace crossrace::web
