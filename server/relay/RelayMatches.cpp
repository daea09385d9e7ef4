#include <algorithm>
#include <charconv>

#include "Relay.h"

namespace crossrace::relay {

using wire::Code;

namespace {

// The seat count the room asks for ("NumberOfPlayers": "2" to "4"), 0 when it asks none.
int AskedSeats(const Room& r) {
    auto text = engine::room::GetText(r.properties, "NumberOfPlayers");
    int n = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), n).ec != std::errc()) return 0;
    return n;
}

}  // namespace

void Relay::FixSeats(Room& r, double now) {
    auto modeText = engine::room::GetText(r.properties, "SelectedMode");
    auto mode = modeText ? ModeFromText(*modeText) : std::nullopt;
    if (!mode) {
        log.Limited("no-match", now, "room " + r.name + " closed without a mode: no match is refereed");
        return;
    }
    std::vector<RefereeSeat> seats;
    for (Client* m : r.members) seats.push_back({m->who.playerId, m->who.name, false});
    // Computer seats take the lowest free numbers after the people, as the
    // lobby numbers its empty seats.
    int asked = AskedSeats(r);
    if (r.computersAsked && asked > static_cast<int>(seats.size()) && asked <= static_cast<int>(wire::kMaxMatchSeats)) {
        int humans = static_cast<int>(seats.size());
        for (int number = humans; static_cast<int>(seats.size()) < asked; ++number) {
            std::string id = "_Bot" + std::to_string(number);
            if (std::none_of(seats.begin(), seats.end(), [&](auto& s) { return s.userId == id; }))
                seats.push_back({id, id, true});
        }
    }
    if (seats.size() < 2 || seats.size() > wire::kMaxMatchSeats) {
        log.Limited("no-match", now, "room " + r.name + " closed with " + std::to_string(seats.size()) +
                                         " seats: no match is refereed");
        return;
    }
    std::stable_sort(seats.begin(), seats.end(), [](auto& a, auto& b) { return a.userId < b.userId; });
    const std::string& master = r.members.front()->who.playerId;
    int first = 0;
    for (std::size_t s = 0; s < seats.size(); ++s)
        if (!seats[s].bot && seats[s].userId == master) first = static_cast<int>(s);

    wire::Seed seed = config_.roomSeed ? config_.roomSeed(r.name) : wire::NewSeed();
    double at = GameTime(now);
    r.referee = std::make_unique<Referee>(*mode, seats, first, seed, at);
    r.keepsSeats = true;
    refereed_[r.serial] = &r;
    wire::MatchSeats& announce = r.seatsAnnounced;
    announce = {*modeText, {}, -1, wire::kTurnSeconds, r.referee->Commitment()};
    for (auto& s : seats) announce.seats.push_back({s.userId, s.nickName, s.bot});
    for (Client* m : r.members) {
        announce.yourSeat = r.referee->SeatOf(m->who.playerId);
        Send(*m, announce);
        SendWatchKey(*m, r);
    }
    WatchPayments(r, now);
    announce.yourSeat = -1;
    if (store_) {
        r.logFile = store_->NewFile(r.serial);
        Record(r, HeaderRecord(r, seed, first, at));
    }
    DrainReferee(r);
}

void Relay::Departed(Room& r, const std::string& playerId) {
    int seat = r.referee->SeatOf(playerId);
    if (seat < 0 || r.referee->Over()) return;
    double at = GameTime(now_);
    if (r.keepsSeats) r.matchLog.push_back({41, static_cast<std::int8_t>(seat), -1, -1});
    Record(r, "D " + TimeText(at) + " " + std::to_string(seat));
    RecordDeparture(r, seat);
    r.referee->OnDeparture(seat, at);
    DrainReferee(r);
}

void Relay::Record(Room& r, const std::string& line) {
    if (r.logFile.empty()) return;
    r.logPending += line;
    r.logPending += '\n';
    logDirty_.insert(&r);
}

void Relay::Refuse(Client& c, Code request, const Refusal& why) {
    log.Limited("refused", now_, "refused message " + std::to_string(int(request)) + " of " + c.who.playerId + ": " +
                                     why.message);
    Reject(c, request, why.reason, why.message);
    // Last: the close may end the sender's room.
    if (c.strikes.Add(now_, wire::kRefusedStrike)) {
        log.Limited("refused-close", now_, "disconnected " + c.who.playerId + ": it kept asking what the rules forbid");
        Close(c, why.reason);
    }
}

void Relay::DrainReferee(Room& r) {
    for (auto& m : r.referee->TakeOutbox()) {
        RecordPaid(r, m);
        // The start time is a room property like any other, for those who read it later.
        if (auto* p = std::get_if<wire::PropertiesChanged>(&m))
            for (auto& [k, v] : p->changes) r.properties[k] = v;
        if (auto* e = std::get_if<wire::Event>(&m)) Logged(r, *e);
        SendToRoom(r, m, nullptr);
    }
    if (r.referee->Over() && r.keepsSeats) {
        r.keepsSeats = false;
        ReleaseHolds(r);
        if (!r.logFile.empty()) EndLog(r);
    }
    if (r.referee->Over() && !r.rematch.decided) OfferRematch(r);
    // A room keeps one entry, for its earliest deadline: most actions move the
    // deadline later, and the entry that comes up early just queues the new one.
    double due = r.referee->NextDeadline();
    if (due < r.refereeDue) {
        r.refereeDue = due;
        refereeQueue_.push({due, r.serial});
    }
}

void Relay::RunReferees(double now) {
    double game = GameTime(now);
    while (!refereeQueue_.empty() && refereeQueue_.top().first <= game) {
        auto [due, serial] = refereeQueue_.top();
        refereeQueue_.pop();
        auto it = refereed_.find(serial);
        if (it == refereed_.end() || it->second->refereeDue != due) continue;  // gone, or moved since
        Room& r = *it->second;
        r.refereeDue = std::numeric_limits<double>::infinity();
        Record(r, "U " + TimeText(game));
        r.referee->Update(game);
        DrainReferee(r);
        Vacate(r);
    }
}

}  // namespace crossrace::relay
