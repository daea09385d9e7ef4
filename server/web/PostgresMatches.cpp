// Stakes, their matches and their payouts on PostgreSQL. Instances race on
// the same rows; the order of the statements is what makes each race end in
// one answer: claim the request id, then the match, then move the coins.
#include <algorithm>

#include "PostgresStorage.h"

namespace crossrace::web {

using pg::Connection;
using pg::Params;
using pg::Result;

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<std::string> Payers(Connection& c, const std::string& match, bool& ok) {
    std::vector<std::string> payers;
    Result r = c.Run("SELECT player_id FROM debits WHERE match_id = $1 ORDER BY player_id COLLATE \"C\"", Params().Text(match));
    ok = r.ok();
    for (int i = 0; i < r.rows(); ++i) payers.push_back(r.Text(i, 0));
    return payers;
}

}  // namespace

bool PostgresStorage::Credit(Connection& c, const std::string& playerId, const char* kind, std::int64_t amount,
                             const std::string& match) {
    Result row = c.Run("INSERT INTO ledger (player_id, kind, amount, match_id, created_at) VALUES ($1, $2, $3, $4, $5)",
                       Params().Text(playerId).Text(kind).Int(amount).Text(match).Int(Now()));
    if (!row.ok()) return false;
    return c.Run("UPDATE players SET balance = balance + $1 WHERE id = $2", Params().Int(amount).Text(playerId)).ok();
}

bool PostgresStorage::KeepOutcome(Connection& c, const MatchReport& m) {
    if (!c.Run("UPDATE matches SET mode = $1, seat_count = $2 WHERE match_id = $3",
               Params().Text(m.mode).Int(static_cast<std::int64_t>(m.seats.size())).Text(m.match))
             .ok())
        return false;
    for (std::size_t seat = 0; seat < m.seats.size(); ++seat) {
        auto ranked = std::find(m.ranking.begin(), m.ranking.end(), static_cast<int>(seat));
        std::int64_t place = ranked == m.ranking.end() ? 0 : ranked - m.ranking.begin() + 1;
        std::int64_t points = seat < m.points.size() ? m.points[seat] : 0;
        Result r = c.Run("INSERT INTO match_seats (match_id, seat, user_id, place, points) VALUES ($1, $2, $3, $4, $5)",
                         Params().Text(m.match).Int(static_cast<std::int64_t>(seat)).Text(m.seats[seat]).Int(place).Int(
                             points));
        if (!r.ok()) return false;
    }
    if (m.record.empty()) return true;
    return c.Run("INSERT INTO records (match_id, data) VALUES ($1, $2)", Params().Text(m.match).Bytes(m.record)).ok();
}

PostgresStorage::Tx PostgresStorage::KeepFree(Connection& c, const MatchReport& m, Settlement& s) {
    s.state = m.ranking.empty() ? MatchState::Refunded : MatchState::Settled;
    s.winner = m.ranking.empty() ? std::string() : m.seats[static_cast<std::size_t>(m.ranking.front())];
    s.prize = 0;
    Result r = c.Run(
        "INSERT INTO matches (match_id, room, stake, first_paid_at, state, winner, digest, closed_at) "
        "VALUES ($1, $2, 0, $3, $4, $5, $6, $3) ON CONFLICT (match_id) DO NOTHING",
        Params().Text(m.match).Text(m.room).Int(Now()).Int(static_cast<std::int64_t>(s.state)).Text(s.winner).Text(
            m.digest));
    if (!r.ok()) return Failed(r, "a free match");
    // Another instance kept the same report first: run again, to answer as it did.
    if (r.affected() == 0) return Tx::Lost;
    if (!KeepOutcome(c, m)) return Tx::Failed;
    s.outcome = Settlement::Outcome::Done;
    return Tx::Commit;
}

Debit PostgresStorage::Register(const std::string& playerId, const Registration& r) {
    Debit d;
    bool ok = Transact([&](Connection& c) {
        d = Debit{};
        d.registration = r;
        // The claim comes first: a concurrent duplicate waits here for this
        // transaction, and then finds its row (or, if it rolled back, claims afresh).
        Result claim = c.Run(
            "INSERT INTO debits (player_id, request_id, amount, use_of, notes, balance_after, match_id, created_at) "
            "VALUES ($1, $2, $3, $4, $5, 0, $6, $7) ON CONFLICT DO NOTHING RETURNING 1",
            Params().Text(playerId).Text(r.requestId).Int(r.amount).Text(r.useOf).Text(r.notes).TextOrNull(r.match).Int(
                Now()));
        if (!claim.ok()) return Failed(claim, "a stake's claim");
        if (claim.rows() == 0) {
            Result first = c.Run(
                "SELECT amount, use_of, notes, balance_after FROM debits WHERE player_id = $1 AND request_id = $2",
                Params().Text(playerId).Text(r.requestId));
            if (!first.ok()) return Failed(first, "a stake's first answer");
            if (first.rows() == 1) {
                d.registration = {r.requestId, first.Int(0, 0), first.Text(0, 1), first.Text(0, 2), r.room, r.match};
                d.balance = first.Int(0, 3);
                d.outcome = d.registration.amount != r.amount ? Debit::Outcome::OtherAmount : Debit::Outcome::Debited;
                return Tx::Rollback;
            }
            // Not the request id: this player paid for the match under another one.
            Result state = c.Run("SELECT state FROM matches WHERE match_id = $1", Params().Text(r.match));
            if (!state.ok()) return Failed(state, "a match's state");
            bool over = state.rows() == 1 && state.Int(0, 0) != 0;
            d.outcome = over ? Debit::Outcome::MatchOver : Debit::Outcome::OtherStake;
            return Tx::Rollback;
        }
        if (!r.match.empty()) {
            // The first payer fixes the match's stake; the share lock keeps a
            // settlement out until this stake is in (or waits for one that is running).
            Result add = c.Run(
                "INSERT INTO matches (match_id, room, stake, first_paid_at) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (match_id) DO NOTHING",
                Params().Text(r.match).Text(r.room).Int(r.amount).Int(Now()));
            if (!add.ok()) return Failed(add, "a match");
            Result m = c.Run("SELECT room, stake, state FROM matches WHERE match_id = $1 FOR SHARE",
                             Params().Text(r.match));
            if (!m.ok() || m.rows() != 1) return Failed(m, "a match");
            if (m.Int(0, 2) != 0) {
                d.outcome = Debit::Outcome::MatchOver;
                return Tx::Rollback;
            }
            if (m.Text(0, 0) != r.room || m.Int(0, 1) != r.amount) {
                d.outcome = Debit::Outcome::OtherStake;
                return Tx::Rollback;
            }
        }
        // The balance only drops where it covers the amount; the claim's
        // answer and the ledger row are written by the same statement.
        Result debit = c.Run(
            "WITH paid AS (UPDATE players SET balance = balance - $1, last_seen = $3 "
            "WHERE id = $2 AND balance >= $1 RETURNING balance), "
            "kept AS (UPDATE debits SET balance_after = (SELECT balance FROM paid) "
            "WHERE player_id = $2 AND request_id = $4 AND EXISTS (SELECT 1 FROM paid)), "
            "row AS (INSERT INTO ledger (player_id, kind, amount, match_id, created_at) "
            "SELECT $2, 'stake', -$1, $5, $3 FROM paid) "
            "SELECT balance FROM paid",
            Params().Int(r.amount).Text(playerId).Int(Now()).Text(r.requestId).TextOrNull(r.match));
        if (!debit.ok()) return Failed(debit, "a debit");
        if (debit.rows() == 0) {
            // Refused: the claim goes too, so a repeat is asked afresh.
            d.outcome = Debit::Outcome::NotEnough;
            return Tx::Rollback;
        }
        d.balance = debit.Int(0, 0);
        d.outcome = Debit::Outcome::Debited;
        return Tx::Commit;
    });
    if (!ok) d.outcome = Debit::Outcome::Failed;
    return d;
}

Settlement PostgresStorage::Settle(const MatchReport& m, std::int64_t prizePercent) {
    Settlement s;
    bool ok = Transact([&](Connection& c) {
        s = Settlement{};
        // The match's row lock: a second report (from any instance) waits
        // here, then finds the match closed and answers as the first did.
        Result row = c.Run(
            "SELECT room, stake, state, COALESCE(winner, ''), prize FROM matches WHERE match_id = $1 FOR UPDATE",
            Params().Text(m.match));
        if (!row.ok()) return Failed(row, "a match");
        if (row.rows() == 0) {
            if (m.stake == 0) return KeepFree(c, m, s);
            s.outcome = Settlement::Outcome::NotPaid;
            return Tx::Rollback;
        }
        if (row.Text(0, 0) != m.room || row.Int(0, 1) != m.stake) {
            s.outcome = Settlement::Outcome::Mismatch;
            return Tx::Rollback;
        }
        s.state = static_cast<MatchState>(row.Int(0, 2));
        s.winner = row.Text(0, 3);
        s.prize = row.Int(0, 4);
        if (s.state != MatchState::Open) {
            s.outcome = Settlement::Outcome::Done;
            return Tx::Rollback;
        }
        bool read = false;
        std::vector<std::string> payers = Payers(c, m.match, read);
        if (!read) return Tx::Failed;
        const bool result = !m.ranking.empty();
        std::string winner = result ? m.seats[static_cast<std::size_t>(m.ranking.front())] : std::string();
        // Players are locked in one order (their ids) before any balance
        // moves, so two settlements sharing players cannot deadlock.
        std::vector<std::string> touched = payers;
        if (result) touched.push_back(winner);
        Result lock = c.Run("SELECT id FROM players WHERE id = ANY ($1::text[]) ORDER BY id FOR UPDATE",
                            Params().Text(pg::ArrayLiteral(touched)));
        if (!lock.ok()) return Failed(lock, "locking a match's players");
        // The pool is the stakes of the seated payers; a computer seat paid
        // nothing, and when one wins the pool stays with the house.
        std::int64_t seatedPayers = 0;
        for (const std::string& p : payers) {
            if (result && Contains(m.seats, p))
                ++seatedPayers;
            else if (!Credit(c, p, "refund", m.stake, m.match))
                return Tx::Failed;
        }
        std::int64_t prize = result && Contains(payers, winner) ? m.stake * seatedPayers * prizePercent / 100 : 0;
        if (prize > 0 && !Credit(c, winner, "prize", prize, m.match)) return Tx::Failed;
        s.state = result ? MatchState::Settled : MatchState::Refunded;
        Result close = c.Run(
            "UPDATE matches SET state = $1, winner = $2, prize = $3, digest = $4, closed_at = $5 WHERE match_id = $6",
            Params().Int(static_cast<std::int64_t>(s.state)).Text(winner).Int(prize).Text(m.digest).Int(Now()).Text(
                m.match));
        if (!close.ok()) return Failed(close, "closing a match");
        if (!KeepOutcome(c, m)) return Tx::Failed;
        s.winner = winner;
        s.prize = prize;
        s.outcome = Settlement::Outcome::Done;
        return Tx::Commit;
    });
    if (!ok) s = Settlement{};
    return s;
}

MatchPayments PostgresStorage::Payments(const std::string& match) {
    MatchPayments p;
    Lease c = Take();
    if (!c) return p;
    Result r = c->Run("SELECT room, stake, state FROM matches WHERE match_id = $1", Params().Text(match));
    if (!r.ok() || r.rows() == 0) return p;
    p.room = r.Text(0, 0);
    p.stake = r.Int(0, 1);
    p.state = static_cast<MatchState>(r.Int(0, 2));
    bool ok = false;
    p.payers = Payers(*c, match, ok);
    p.known = ok;
    return p;
}

MatchResult PostgresStorage::ResultFor(const std::string& match, const std::string& playerId) {
    MatchResult out;
    Lease c = Take();
    if (!c) return out;
    Result r = c->Run(
        "SELECT m.state, m.stake, "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.match_id = m.match_id AND l.player_id = $2 "
        "AND l.kind IN ('prize', 'refund')) FROM matches m JOIN debits d ON d.match_id = m.match_id "
        "WHERE m.match_id = $1 AND d.player_id = $2",
        Params().Text(match).Text(playerId));
    if (!r.ok() || r.rows() == 0) return out;
    out.known = true;
    out.state = static_cast<MatchState>(r.Int(0, 0));
    out.stake = r.Int(0, 1);
    out.paid = r.Int(0, 2);
    return out;
}

std::vector<MatchReport> PostgresStorage::Abandoned(std::int64_t paidBefore) {
    std::vector<MatchReport> open;
    Lease c = Take();
    if (!c) return open;
    Result r = c->Run("SELECT match_id, room, stake FROM matches WHERE state = 0 AND first_paid_at < $1 LIMIT 1000",
                      Params().Int(paidBefore));
    for (int i = 0; r.ok() && i < r.rows(); ++i) {
        MatchReport m;
        m.match = r.Text(i, 0);
        m.room = r.Text(i, 1);
        m.stake = r.Int(i, 2);
        open.push_back(std::move(m));
    }
    return open;
}

}  // namespace crossrace::web
