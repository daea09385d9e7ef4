#include <algorithm>

#include "Relay.h"

namespace crossrace::relay {

namespace {

constexpr std::uint8_t kSetTurn = 22, kPawnClick = 23, kDiceRotate = 24, kTurnSwitch = 25, kDeparture = 41;

// An entry of the compact log as the wire carries it.
wire::LoggedEvent Expand(const LogEntry& e, const Referee& referee) {
    switch (e.code) {
        case kSetTurn:
            return {e.code, Table{{"turn", referee.Seats()[static_cast<std::size_t>(e.seat)].userId}}};
        case kPawnClick:
            return {e.code, Table{{"PlayerIndex", e.seat}, {"ClickedPawn", e.pawn}, {"MoveValue", e.value}}};
        case kDiceRotate:
            return {e.code, Table{{"DiceValue", e.value}, {"PlayerIndex", e.seat}}};
        case kTurnSwitch:
            return {e.code, Table{{"PlayerTurn", e.seat}}};
        default:
            return {e.code, Table{{"PlayerIndex", e.seat}}};
    }
}

}  // namespace

void Relay::Logged(Room& r, const wire::Event& e) {
    if (!r.keepsSeats || AppendLogEntry(r, e)) return;
    // Past the bound nobody could be put back whole: the room plays on as
    // before rejoins, and a drop is a departure again.
    log.Limited("log-full", now_, "room " + r.name + " passed its log's bound: its seats are no longer held");
    r.keepsSeats = false;
    ReleaseHolds(r);
    if (!r.logFile.empty()) {
        store_->Drop(r.logFile);
        r.logFile.clear();
        r.logPending.clear();
    }
}

bool Relay::Keeps(const Client& c) const {
    return c.room && c.room->keepsSeats && c.room->referee->SeatOf(c.who.playerId) >= 0;
}

void Relay::Hold(Client& c) {
    Room& r = *c.room;
    bool wasMaster = r.Master() == c.actor;
    r.members.erase(std::remove(r.members.begin(), r.members.end(), &c), r.members.end());
    HoldSeat(r, {c.who.playerId, c.who.name, c.actor, GameTime(now_) + wire::kRejoinGraceSeconds});
    c.room = nullptr;
    c.actor = 0;
    c.state = ClientState::Master;
    SendToRoom(r, wire::SeatAway{r.referee->SeatOf(r.held.back().playerId), wire::kRejoinGraceSeconds}, nullptr);
    if (wasMaster && !r.members.empty()) SendToRoom(r, wire::MasterChanged{r.Master()}, nullptr);
    log.Limited("held", now_, "holding the seat of " + r.held.back().playerId + " in room " + r.name);
}

void Relay::HoldSeat(Room& r, HeldSeat seat) {
    holdQueue_.emplace(seat.until, r.serial, seat.playerId);
    heldBy_[seat.playerId] = &r;
    r.held.push_back(std::move(seat));
}

void Relay::Rejoin(Client& c, Room& r) {
    auto it = std::find_if(r.held.begin(), r.held.end(), [&](auto& h) { return h.playerId == c.who.playerId; });
    if (it == r.held.end()) return;
    c.actor = it->actor;
    r.held.erase(it);
    heldBy_.erase(c.who.playerId);
    r.members.push_back(&c);
    PutBack(c, r);
}

void Relay::PutBack(Client& c, Room& r) {
    lobby_.erase(&c);
    c.state = ClientState::InRoom;
    c.room = &r;
    Send(c, wire::JoinedRoom{StateFor(r, c)});
    wire::MatchSeats seats = r.seatsAnnounced;
    seats.yourSeat = r.referee->SeatOf(c.who.playerId);
    Send(c, seats);
    SendMatchLog(c, r);
    SendWatchKey(c, r);
    // Who else is away, as the others heard it.
    for (auto& h : r.held)
        Send(c, wire::SeatAway{r.referee->SeatOf(h.playerId), std::max(0.0, h.until - GameTime(now_))});
    SendToRoom(r, wire::SeatBack{seats.yourSeat}, &c);
}

void Relay::SendMatchLog(Client& c, const Room& r) {
    // At least one frame, so the device knows where the log ends even when it is empty.
    std::size_t i = 0;
    do {
        wire::MatchLog chunk;
        for (; i < r.matchLog.size() && chunk.events.size() < wire::kMaxMatchLogChunk; ++i)
            chunk.events.push_back(Expand(r.matchLog[i], *r.referee));
        Send(c, chunk);
    } while (i < r.matchLog.size());
}

void Relay::ExpireHolds(double now) {
    double game = GameTime(now);
    while (!holdQueue_.empty() && std::get<0>(holdQueue_.top()) <= game) {
        auto [until, serial, playerId] = holdQueue_.top();
        holdQueue_.pop();
        auto room = refereed_.find(serial);
        if (room == refereed_.end()) continue;
        Room& r = *room->second;
        auto it = std::find_if(r.held.begin(), r.held.end(),
                               [&](auto& h) { return h.playerId == playerId && h.until == until; });
        if (it == r.held.end()) continue;  // back, or held again since
        std::int32_t actor = it->actor;
        r.held.erase(it);
        heldBy_.erase(playerId);
        log.Limited("gone", now, playerId + " did not come back to room " + r.name);
        SendToRoom(r, wire::PlayerLeft{actor}, nullptr);
        Departed(r, playerId);
        Touch(r);
        Vacate(r);
    }
}

void Relay::ReleaseHolds(Room& r) {
    for (auto& h : r.held) {
        heldBy_.erase(h.playerId);
        SendToRoom(r, wire::PlayerLeft{h.actor}, nullptr);
    }
    r.held.clear();
}

}  // namespace crossrace::relay
