#include <algorithm>

#include "Relay.h"

// Watchers: people who follow a running match without a seat. They hear what
// the room's members hear, from the log so far on, and count in nothing (not
// in the seats, the room's size, the lobby's entry, the payouts or the away
// timers). The relay cannot see who is whose friend, so watching takes a
// secret: a private room's code, which its players share, or the room's watch
// key, which each seat is sent and its game shows only to its chat friends.
namespace crossrace::relay {

using wire::Code;
using wire::JoinError;
using wire::Reason;

void Relay::WatchPlayer(Client& c, const wire::WatchPlayer& m) {
    Room* r = nullptr;
    if (auto it = byPlayer_.find(m.playerId); it != byPlayer_.end() && it->second->state == ClientState::InRoom)
        r = it->second->room;
    else if (auto held = heldBy_.find(m.playerId); held != heldBy_.end())
        r = held->second;
    // One answer for a wrong key and for no match, so the key cannot be probed
    // for whether a player plays.
    if (!r || !r->referee || r->referee->SeatOf(m.playerId) < 0 || m.key.empty() || m.key != r->watchKey)
        return Send(c, wire::JoinFailed{Code::WatchPlayer, JoinError::NoSuchRoom, "That player is not in a match you can watch."});
    StartWatching(c, *r, Code::WatchPlayer);
}

void Relay::WatchRoom(Client& c, const wire::WatchRoom& m) {
    auto it = rooms_.find(m.name);
    // Not here, or its code was taken by another node: the directory knows where.
    bool elsewhere = it == rooms_.end() || (directory_ && it->second->isPrivate && it->second->codeEpoch == 0);
    if (elsewhere && directory_ && !m.name.empty() && m.name[0] != '#') {
        c.asked = m;
        directory_->Locate(c.serial, m.name);
        return;
    }
    // Public rooms' names are the relay's serials, easy to guess: by name only private ones.
    if (it == rooms_.end() || !it->second->isPrivate || !it->second->referee)
        return Send(c, wire::JoinFailed{Code::WatchRoom, JoinError::NoSuchRoom, "No running match has that code."});
    StartWatching(c, *it->second, Code::WatchRoom);
}

void Relay::StartWatching(Client& c, Room& r, Code request) {
    if (r.referee->Over())
        return Send(c, wire::JoinFailed{request, JoinError::RoomClosed, "That match is over."});
    // Past its log's bound a match cannot be shown from its start.
    if (!r.keepsSeats)
        return Send(c, wire::JoinFailed{request, JoinError::RoomClosed, "That match can no longer be watched."});
    if (r.watchers.size() >= wire::kMaxWatchersPerRoom)
        return Reject(c, request, Reason::TooManyWatchers, wire::ReasonText(Reason::TooManyWatchers));
    lobby_.erase(&c);
    c.state = ClientState::Watching;
    c.watched = &r;
    r.watchers.push_back(&c);
    Send(c, wire::Watching{r.name, static_cast<std::int32_t>(r.watchers.size())});
    // As a player put back hears it, with no seat of its own.
    Send(c, wire::JoinedRoom{StateFor(r, c)});
    Send(c, r.seatsAnnounced);
    SendMatchLog(c, r);
    for (auto& h : r.held)
        Send(c, wire::SeatAway{r.referee->SeatOf(h.playerId), std::max(0.0, h.until - GameTime(now_))});
    log.Limited("watch", now_, c.who.playerId + " watches room " + r.name);
}

void Relay::StopWatching(Client& c) {
    if (Room* r = c.watched) r->watchers.erase(std::remove(r->watchers.begin(), r->watchers.end(), &c), r->watchers.end());
    c.watched = nullptr;
    c.state = ClientState::Master;
}

void Relay::EndWatching(Room& r) {
    for (Client* w : r.watchers) {
        w->watched = nullptr;
        w->state = ClientState::Master;
        Send(*w, wire::LeftRoom{});
    }
    r.watchers.clear();
}

void Relay::SendWatchKey(Client& c, Room& r) {
    if (r.watchKey.empty()) {
        wire::Seed random = wire::NewSeed();
        r.watchKey = wire::ToHex(random.data(), wire::kWatchKeyBytes / 2);
    }
    Send(c, wire::WatchKey{r.watchKey});
}

}  // namespace crossrace::relay
