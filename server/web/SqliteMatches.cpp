// Stakes, their matches and their payouts: every movement of coins is a
// ledger row written in the same transaction as the balance it moves.
#include <algorithm>

#include "SqliteQuery.h"
#include "SqliteStorage.h"

namespace crossrace::web {

using sqlite::Now;
using sqlite::Query;

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<std::string> Payers(Connection& w, const std::string& match, bool& ok) {
    std::vector<std::string> payers;
    Query q(w, "SELECT player_id FROM debits WHERE match_id = ?1 AND refused = 0 ORDER BY player_id");
    q.Bind(1, match);
    while (q.Step()) payers.push_back(q.Text(0));
    ok = q.ok();
    return payers;
}

}  // namespace

bool SqliteStorage::Credit(const std::string& playerId, const char* kind, std::int64_t amount,
                           const std::string& match) {
    Query row(*writer_,
              "INSERT INTO ledger (player_id, kind, amount, match_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    row.Bind(1, playerId).Bind(2, std::string_view(kind)).Bind(3, amount).Bind(4, match).Bind(5, Now());
    row.Step();
    if (!row.ok()) return false;
    Query q(*writer_, "UPDATE players SET balance = balance + ?1 WHERE id = ?2");
    q.Bind(1, amount).Bind(2, playerId);
    q.Step();
    return q.ok();
}

bool SqliteStorage::KeepOutcome(const MatchReport& m) {
    Connection& w = *writer_;
    {
        Query q(w, "UPDATE matches SET mode = ?1, seat_count = ?2 WHERE match_id = ?3");
        q.Bind(1, m.mode).Bind(2, static_cast<std::int64_t>(m.seats.size())).Bind(3, m.match);
        q.Step();
        if (!q.ok()) return false;
    }
    for (std::size_t seat = 0; seat < m.seats.size(); ++seat) {
        auto ranked = std::find(m.ranking.begin(), m.ranking.end(), static_cast<int>(seat));
        std::int64_t place = ranked == m.ranking.end() ? 0 : ranked - m.ranking.begin() + 1;
        Query q(w, "INSERT INTO match_seats (match_id, seat, user_id, place, points) VALUES (?1, ?2, ?3, ?4, ?5)");
        q.Bind(1, m.match).Bind(2, static_cast<std::int64_t>(seat)).Bind(3, m.seats[seat]).Bind(4, place);
        q.Bind(5, static_cast<std::int64_t>(seat < m.points.size() ? m.points[seat] : 0));
        q.Step();
        if (!q.ok()) return false;
    }
    if (m.record.empty()) return true;
    Query q(w, "INSERT INTO records (match_id, data) VALUES (?1, ?2)");
    q.Bind(1, m.match).BindBlob(2, m.record);
    q.Step();
    return q.ok();
}

// A free match is known only from its report; nothing is paid in or out.
bool SqliteStorage::KeepFree(const MatchReport& m, Settlement& s) {
    s.state = m.ranking.empty() ? MatchState::Refunded : MatchState::Settled;
    s.winner = m.ranking.empty() ? std::string() : m.seats[static_cast<std::size_t>(m.ranking.front())];
    s.prize = 0;
    Query q(*writer_,
            "INSERT INTO matches (match_id, room, stake, first_paid_at, state, winner, digest, closed_at, seq) "
            "VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, ?3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM matches))");
    q.Bind(1, m.match).Bind(2, m.room).Bind(3, Now()).Bind(4, static_cast<std::int64_t>(s.state));
    q.Bind(5, s.winner).Bind(6, m.digest);
    q.Step();
    if (!q.ok() || !KeepOutcome(m)) return false;
    s.outcome = Settlement::Outcome::Done;
    return true;
}

Debit SqliteStorage::Register(const std::string& playerId, const Registration& r) {
    Debit d;
    d.registration = r;
    bool ok = batcher_->Run([&](sqlite3*) {
        Connection& w = *writer_;
        {
            // A repeat of a request id gets the first request's outcome.
            Query q(w,
                    "SELECT amount, use_of, notes, refused, balance_after FROM debits "
                    "WHERE player_id = ?1 AND request_id = ?2");
            q.Bind(1, playerId).Bind(2, r.requestId);
            if (q.Step()) {
                d.registration = {r.requestId, q.Int(0), q.Text(1), q.Text(2), r.room, r.match};
                d.balance = q.Int(4);
                if (d.registration.amount != r.amount)
                    d.outcome = Debit::Outcome::OtherAmount;
                else
                    d.outcome = q.Int(3) ? Debit::Outcome::NotEnough : Debit::Outcome::Debited;
                return true;
            }
            if (!q.ok()) return false;
        }
        if (!r.match.empty()) {
            // One stake per match, fixed by its first payer, once per player,
            // and none once the match is paid out.
            Query q(w, "SELECT room, stake, state FROM matches WHERE match_id = ?1");
            q.Bind(1, r.match);
            if (q.Step()) {
                if (q.Int(2) != 0) {
                    d.outcome = Debit::Outcome::MatchOver;
                    return true;
                }
                if (q.Text(0) != r.room || q.Int(1) != r.amount) {
                    d.outcome = Debit::Outcome::OtherStake;
                    return true;
                }
                Query paid(w, "SELECT 1 FROM debits WHERE match_id = ?1 AND player_id = ?2");
                paid.Bind(1, r.match).Bind(2, playerId);
                if (paid.Step()) {
                    d.outcome = Debit::Outcome::OtherStake;
                    return true;
                }
                if (!paid.ok()) return false;
            } else if (!q.ok()) {
                return false;
            }
        }
        {
            Query q(w,
                    "UPDATE players SET balance = balance - ?1, last_seen = ?3 WHERE id = ?2 AND balance >= ?1 "
                    "RETURNING balance");
            q.Bind(1, r.amount).Bind(2, playerId).Bind(3, Now());
            if (!q.Step()) {
                if (!q.ok()) return false;
                // Refused: nothing changed, so nothing is kept; a repeat is asked afresh.
                d.outcome = Debit::Outcome::NotEnough;
                return true;
            }
            d.balance = q.Int(0);
            while (q.Step()) {
            }
            if (!q.ok()) return false;
        }
        Query insert(w,
                     "INSERT INTO debits (player_id, request_id, amount, use_of, notes, refused, balance_after, "
                     "created_at, match_id) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8)");
        insert.Bind(1, playerId).Bind(2, r.requestId).Bind(3, r.amount).Bind(4, r.useOf).Bind(5, r.notes);
        insert.Bind(6, d.balance).Bind(7, Now());
        if (r.match.empty())
            insert.BindOptional(8, std::nullopt);
        else
            insert.Bind(8, r.match);
        insert.Step();
        if (!insert.ok()) return false;
        Query row(w,
                  "INSERT INTO ledger (player_id, kind, amount, match_id, created_at) "
                  "VALUES (?1, 'stake', ?2, ?3, ?4)");
        row.Bind(1, playerId).Bind(2, -r.amount).Bind(4, Now());
        if (r.match.empty())
            row.BindOptional(3, std::nullopt);
        else
            row.Bind(3, r.match);
        row.Step();
        if (!row.ok()) return false;
        if (!r.match.empty()) {
            Query m(w,
                    "INSERT INTO matches (match_id, room, stake, first_paid_at, seq) "
                    "VALUES (?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(seq), 0) + 1 FROM matches)) "
                    "ON CONFLICT (match_id) DO NOTHING");
            m.Bind(1, r.match).Bind(2, r.room).Bind(3, r.amount).Bind(4, Now());
            m.Step();
            if (!m.ok()) return false;
        }
        d.outcome = Debit::Outcome::Debited;
        return true;
    });
    if (!ok) d.outcome = Debit::Outcome::Failed;
    return d;
}

Settlement SqliteStorage::Settle(const MatchReport& m, std::int64_t prizePercent) {
    Settlement s;
    bool ok = batcher_->Run([&](sqlite3*) {
        Connection& w = *writer_;
        {
            Query q(w, "SELECT room, stake, state, COALESCE(winner, ''), prize FROM matches WHERE match_id = ?1");
            q.Bind(1, m.match);
            if (!q.Step()) {
                if (!q.ok()) return false;
                if (m.stake != 0) {
                    s.outcome = Settlement::Outcome::NotPaid;
                    return true;
                }
                return KeepFree(m, s);
            }
            if (q.Text(0) != m.room || q.Int(1) != m.stake) {
                s.outcome = Settlement::Outcome::Mismatch;
                return true;
            }
            s.state = static_cast<MatchState>(q.Int(2));
            s.winner = q.Text(3);
            s.prize = q.Int(4);
            if (s.state != MatchState::Open) {
                s.outcome = Settlement::Outcome::Done;
                return true;
            }
        }
        bool read = false;
        std::vector<std::string> payers = Payers(w, m.match, read);
        if (!read) return false;
        const bool result = !m.ranking.empty();
        std::string winner = result ? m.seats[static_cast<std::size_t>(m.ranking.front())] : std::string();
        // The pool is the stakes of the seated payers; a computer seat paid
        // nothing, and when one wins the pool stays with the house.
        std::int64_t seatedPayers = 0;
        for (const std::string& p : payers) {
            if (result && Contains(m.seats, p)) {
                ++seatedPayers;
            } else if (!Credit(p, "refund", m.stake, m.match)) {
                return false;
            }
        }
        std::int64_t prize = result && Contains(payers, winner) ? m.stake * seatedPayers * prizePercent / 100 : 0;
        if (prize > 0 && !Credit(winner, "prize", prize, m.match)) return false;
        Query q(w,
                "UPDATE matches SET state = ?1, winner = ?2, prize = ?3, digest = ?4, closed_at = ?5 "
                "WHERE match_id = ?6");
        s.state = result ? MatchState::Settled : MatchState::Refunded;
        q.Bind(1, static_cast<std::int64_t>(s.state)).Bind(2, winner).Bind(3, prize).Bind(4, m.digest);
        q.Bind(5, Now()).Bind(6, m.match);
        q.Step();
        if (!q.ok() || !KeepOutcome(m)) return false;
        s.winner = winner;
        s.prize = prize;
        s.outcome = Settlement::Outcome::Done;
        return true;
    });
    if (!ok) s = Settlement{};
    return s;
}

MatchPayments SqliteStorage::Payments(const std::string& match) {
    MatchPayments p;
    Lease c = Read();
    if (!c) return p;
    Query q(*c, "SELECT room, stake, state FROM matches WHERE match_id = ?1");
    q.Bind(1, match);
    if (!q.Step()) return p;
    p.known = true;
    p.room = q.Text(0);
    p.stake = q.Int(1);
    p.state = static_cast<MatchState>(q.Int(2));
    bool ok = false;
    p.payers = Payers(*c, match, ok);
    if (!ok) p.known = false;
    return p;
}

MatchResult SqliteStorage::ResultFor(const std::string& match, const std::string& playerId) {
    MatchResult r;
    Lease c = Read();
    if (!c) return r;
    Query q(*c,
            "SELECT m.state, m.stake, "
            "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.match_id = m.match_id AND l.player_id = ?2 "
            "AND l.kind IN ('prize', 'refund')) FROM matches m JOIN debits d ON d.match_id = m.match_id "
            "WHERE m.match_id = ?1 AND d.player_id = ?2");
    q.Bind(1, match).Bind(2, playerId);
    if (!q.Step()) return r;
    r.known = true;
    r.state = static_cast<MatchState>(q.Int(0));
    r.stake = q.Int(1);
    r.paid = q.Int(2);
    return r;
}

std::vector<MatchReport> SqliteStorage::Abandoned(std::int64_t paidBefore) {
    std::vector<MatchReport> open;
    Lease c = Read();
    if (!c) return open;
    Query q(*c, "SELECT match_id, room, stake FROM matches WHERE state = 0 AND first_paid_at < ?1 LIMIT 1000");
    q.Bind(1, paidBefore);
    while (q.Step()) {
        MatchReport m;
        m.match = q.Text(0);
        m.room = q.Text(1);
        m.stake = q.Int(2);
        open.push_back(std::move(m));
    }
    return open;
}

}  // namespace crossrace::web
