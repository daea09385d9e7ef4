// Paid rooms: a match with a stake starts only once every person at it has
// paid crossrace-web for it, and its end is reported there to be paid out.
// Every refereed match's end goes there with the relay's record, for the
// players' history and replays.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Relay.h"

namespace crossrace::relay {

namespace {

constexpr double kPaymentAnswerSeconds = 10;  ///< past the wait, for crossrace-web's last answer
constexpr double kAskSeconds = 0.25;          ///< between asks while a paid room waits for its stakes

// The stake the room plays for, in whole coins as the game registers it:
// "BetAmount" (decimal text) of public rooms, "betAmount" of private ones.
std::int64_t StakeOf(const Room& r) {
    double stake = 0;
    if (auto text = engine::room::GetText(r.properties, "BetAmount"))
        stake = std::strtod(text->c_str(), nullptr);
    else if (auto n = engine::room::GetInt(r.properties, "betAmount"))
        stake = *n;
    if (!(stake >= 1) || !std::isfinite(stake) || stake > 1e12) return 0;
    return static_cast<std::int64_t>(stake);
}

// What the report of a room's match names, before anything happened in it.
PaidMatch MatchOf(const Room& r) {
    PaidMatch p;
    p.report.match = r.referee->Commitment();
    p.report.room = r.name;
    p.report.stake = StakeOf(r);
    p.report.mode = r.seatsAnnounced.mode;
    for (const auto& s : r.referee->Seats()) {
        p.report.seats.push_back(s.userId);
        if (!s.bot) p.people.push_back(s.userId);
    }
    crypto_hash_sha256_init(&p.digest);
    return p;
}

}  // namespace

void Relay::ResumePayments(Room& r, double now) {
    if (!payouts_ || !r.referee) return;
    if (!r.referee->Started()) return WatchPayments(r, now);  // it waits for its stakes again
    // Begun, so paid for; its end is owed to crossrace-web as before the
    // stop. The record's first part went with the relay that stopped: the
    // result goes without it, as a record past its bound does.
    PaidMatch p = MatchOf(r);
    p.paid = true;
    p.recordFull = true;
    paid_.emplace(r.serial, std::move(p));
}

void Relay::WatchPayments(Room& r, double now) {
    if (!payouts_ || !r.referee) return;
    PaidMatch p = MatchOf(r);
    const std::int64_t stake = p.report.stake;
    p.report.record = wire::kRecordMagic;
    crypto_hash_sha256_update(&p.digest, reinterpret_cast<const unsigned char*>(wire::kRecordMagic.data()),
                              wire::kRecordMagic.size());
    p.paid = stake == 0;
    if (stake > 0) {
        p.payBy = now + config_.paymentWaitSeconds;
        p.askAt = now + kAskSeconds;  // the boards register once their scene is loaded
        r.referee->HoldStart();
    }
    auto& entry = paid_.emplace(r.serial, std::move(p)).first->second;
    wire::MatchSeats seats = r.seatsAnnounced;
    seats.yourSeat = -1;
    AddToRecord(entry, GameTime(now), seats);
}

void Relay::AddToRecord(PaidMatch& p, double at, const wire::RelayMessage& m) {
    std::string entry;
    wire::AppendRecordEntry(entry, at, m);
    crypto_hash_sha256_update(&p.digest, reinterpret_cast<const unsigned char*>(entry.data()), entry.size());
    if (p.recordFull) return;
    if (p.report.record.size() + entry.size() > wire::kMaxRecordBytes) {
        // The result still counts; only the replay is lost.
        p.recordFull = true;
        p.report.record = {};
        return;
    }
    p.report.record += entry;
}

void Relay::RecordDeparture(Room& r, int seat) {
    auto it = paid_.find(r.serial);
    if (it == paid_.end()) return;
    wire::Event departure{wire::kDepartureEvent, engine::room::Table{{"PlayerIndex", seat}}, 0};
    AddToRecord(it->second, GameTime(now_), departure);
}

void Relay::RecordPaid(Room& r, const wire::RelayMessage& m) {
    auto it = paid_.find(r.serial);
    if (it == paid_.end()) return;
    PaidMatch& p = it->second;
    AddToRecord(p, GameTime(now_), m);
    auto* ended = std::get_if<wire::MatchEnded>(&m);
    if (!ended) return;
    // A match that never started has no winner, whoever stayed.
    if (r.referee->Started()) p.report.ranking = ended->ranking;
    p.report.points.assign(ended->points.begin(), ended->points.end());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&p.digest, digest);
    p.report.digest = wire::ToHex(digest, sizeof digest);
    if (p.recordFull)
        log.Limited("record-full", now_, "the record of room " + r.name + " passed its bound: it goes without it");
    // A free match that never started leaves nothing to look back on.
    bool report = p.report.stake > 0 || r.referee->Started();
    if (report && !payouts_->Send(std::move(p.report)))
        log.Limited("payout-queue", now_, "the result of room " + r.name + " waits for crossrace-web's refund");
    paid_.erase(it);
}

void Relay::CallOff(Room& r, PaidMatch& p, const std::vector<std::string>& unpaid) {
    std::string names;
    for (const auto& s : r.referee->Seats())
        if (std::find(unpaid.begin(), unpaid.end(), s.userId) != unpaid.end())
            names += (names.empty() ? "" : ", ") + s.nickName;
    std::string why = "The match is off: " + names + " did not pay the stake in time. Every stake paid is refunded.";
    log.Limited("unpaid", now_, "room " + r.name + " called off: " + names + " did not pay");
    for (Client* m : r.members) Reject(*m, wire::Code::RaiseEvent, wire::Reason::RefereeOnly, why);
    p.report.ranking.clear();
    r.referee->Abandon();
    DrainReferee(r);  // sends MatchEnded and, through RecordPaid, the refund
}

void Relay::RunPayouts(double now) {
    if (!payouts_) return;
    // Decided first, done after: calling a match off ends its entry.
    std::vector<std::pair<std::uint64_t, std::vector<std::string>>> callOff;
    std::vector<std::uint64_t> start;
    for (auto& answer : payouts_->TakeAnswers()) {
        auto it =
            std::find_if(paid_.begin(), paid_.end(), [&](auto& e) { return e.second.report.match == answer.match; });
        if (it == paid_.end()) continue;
        PaidMatch& p = it->second;
        p.asking = false;
        if (!answer.answered || p.paid) continue;
        std::vector<std::string> unpaid;
        for (const auto& id : p.people)
            if (std::find(answer.payers.begin(), answer.payers.end(), id) == answer.payers.end()) unpaid.push_back(id);
        if (unpaid.empty() && answer.state == "open") {
            p.paid = true;
            start.push_back(it->first);
        } else if (now >= p.payBy || answer.state == "settled" || answer.state == "refunded") {
            callOff.emplace_back(it->first, std::move(unpaid));
        }
    }
    for (auto it = paid_.begin(); it != paid_.end();) {
        PaidMatch& p = it->second;
        if (!refereed_.count(it->first)) {
            // Everybody left: a result, if any, was sent at the end; the stakes go back.
            p.report.ranking.clear();
            if (p.report.stake > 0) payouts_->Send(p.report);
            it = paid_.erase(it);
            continue;
        }
        if (!p.paid && now >= p.payBy + kPaymentAnswerSeconds) {
            // crossrace-web did not answer in time: nobody can be shown to have paid.
            callOff.emplace_back(it->first, p.people);
        } else if (!p.paid && !p.asking && p.askAt <= now) {
            p.asking = payouts_->Ask(p.report.match);
            p.askAt = now + kAskSeconds;
        }
        ++it;
    }
    for (std::uint64_t serial : start) {
        auto room = refereed_.find(serial);
        if (room == refereed_.end()) continue;
        room->second->referee->ReleaseStart(GameTime(now));
        DrainReferee(*room->second);
    }
    for (auto& [serial, unpaid] : callOff) {
        auto room = refereed_.find(serial);
        auto entry = paid_.find(serial);
        if (room != refereed_.end() && entry != paid_.end()) CallOff(*room->second, entry->second, unpaid);
    }
}

}  // namespace crossrace::relay
