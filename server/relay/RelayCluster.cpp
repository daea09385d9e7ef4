#include <chrono>

#include "Relay.h"

namespace crossrace::relay {

using wire::Code;
using wire::JoinError;
using wire::Reason;

namespace {

constexpr double kHeartbeatSeconds = 1;

}  // namespace

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Relay::Drain() {
    if (draining_) return;
    draining_ = true;
    nextHeartbeat_ = 0;  // the other nodes stop sending players here at once
    log.Info("draining: no new rooms; the " + std::to_string(rooms_.size()) + " rooms here play on");
}

bool Relay::AskCluster(Client& c, const wire::ClientMessage& request, const Table& expected, std::int32_t maxPlayers) {
    // Rooms are indexed by their size and listed properties: a search that
    // names neither size nor properties is answered by this node alone.
    if (!directory_ || maxPlayers == 0 || expected.empty()) return false;
    c.asked = request;
    directory_->AskSeat(c.serial, Directory::IndexKey(maxPlayers, expected), c.who.playerId);
    return true;
}

void Relay::Redirect(Client& c, const NodeAddress& where, const std::string& room, Reason reason) {
    log.Limited("redirect", now_, "sent client " + std::to_string(c.serial) + " to " + where.host + ":" +
                                      std::to_string(where.port) + (room.empty() ? "" : " for room " + room));
    Send(c, wire::Redirect{where.host, where.port, room, reason});
}

bool Relay::SendElsewhere(Client& c, Reason reason) {
    if (!directory_) return false;
    auto spare = directory_->SpareNode();
    if (!spare) return false;
    Redirect(c, *spare, "", reason);
    return true;
}

JoinableRoom Relay::JoinableOf(const Room& r) const {
    Table listed;
    for (auto& key : r.lobbyKeys)
        if (auto it = r.properties.find(key); it != r.properties.end()) listed.insert(*it);
    return {r.name, Directory::IndexKey(r.maxPlayers, listed), static_cast<int>(r.members.size() + r.held.size()),
            r.maxPlayers, r.since};
}

void Relay::RunDirectory(double now) {
    if (!directory_) return;
    auto events = directory_->Poll(now);
    for (auto& a : events.answers) {
        auto it = clients_.find(a.client);
        if (it != clients_.end() && it->second->asked) {
            Answered(*it->second, a, now);
        } else if (a.kind == Directory::Answer::Kind::Claim) {
            // Its asker is gone: the code is free again.
            claiming_.erase(a.room);
            if (a.ok) directory_->Release(a.room, a.epoch);
        }
    }
    for (auto& player : events.kicks) {
        auto it = byPlayer_.find(player);
        if (it == byPlayer_.end()) continue;
        Client& old = *it->second;
        log.Limited("replaced", now, "player " + player + " signed in on another node");
        // Its seat waits, as for a dropped link: the player may come back here.
        if (old.state == ClientState::InRoom && Keeps(old)) Hold(old);
        Close(old, Reason::SignedInElsewhere);
    }
    if (!events.listChanges.empty() && !lobby_.empty())
        SendList(events.listChanges, std::vector<Client*>(lobby_.begin(), lobby_.end()));
    for (auto& code : events.fenced) {
        auto it = rooms_.find(code);
        if (it == rooms_.end() || !it->second->isPrivate || it->second->codeEpoch == 0) continue;
        // Another node holds the code now (this one stalled past its lease):
        // the room plays on for those in it, and its code leads there.
        log.Info("room " + code + ": its code was taken by another node; it is no longer found by it here");
        it->second->codeEpoch = 0;
    }
    for (auto& [code, epoch] : events.reclaimed) {
        auto it = rooms_.find(code);
        if (it != rooms_.end() && it->second->codeEpoch != 0) it->second->codeEpoch = epoch;
    }
    if (now >= nextHeartbeat_) Heartbeat(now);
}

void Relay::Answered(Client& c, const Directory::Answer& a, double now) {
    wire::ClientMessage request = std::move(*c.asked);
    c.asked.reset();
    bool free = c.state == ClientState::Master || c.state == ClientState::Lobby;
    if (a.kind == Directory::Answer::Kind::Claim) {
        auto* m = std::get_if<wire::CreateRoom>(&request);
        claiming_.erase(m->name);
        if (a.unavailable) {
            Send(c, wire::JoinFailed{Code::CreateRoom, JoinError::TooManyRooms,
                                     "Private rooms cannot be made right now; please try again in a moment."});
            return;
        }
        if (!a.ok) return JoinFailed(c, Code::CreateRoom, JoinError::NameTaken);
        if (free) MakeRoom(c, m->name, m->options, Code::CreateRoom, now);
        auto made = rooms_.find(m->name);
        if (free && made != rooms_.end() && c.room == made->second.get()) made->second->codeEpoch = a.epoch;
        else directory_->Release(m->name, a.epoch);
        return;
    }
    if (!free) return;
    if (a.kind == Directory::Answer::Kind::Locate) {
        if (a.unavailable) log.Limited("directory", now, "the directory did not answer where room " + a.room + " is");
        // A watcher asks again there (no room named: it repeats its request).
        if (std::holds_alternative<wire::WatchRoom>(request)) {
            if (a.ok) return Redirect(c, a.where, "", Reason::RoomElsewhere);
            return Send(c, wire::JoinFailed{Code::WatchRoom, JoinError::NoSuchRoom, "No running match has that code."});
        }
        if (a.ok) return Redirect(c, a.where, a.room, Reason::RoomElsewhere);
        return JoinFailed(c, Code::JoinRoom, JoinError::NoSuchRoom);
    }
    if (a.ok) return Redirect(c, a.where, a.room, Reason::RoomElsewhere);
    // No seat on another node: what this node has now, or a new room here.
    if (auto* m = std::get_if<wire::JoinOrCreateRoom>(&request)) {
        if (Room* r = FindMatch(m->expected, m->options.maxPlayers)) return Enter(c, *r);
        return MakeRoom(c, "", m->options, Code::JoinOrCreateRoom, now);
    }
    if (auto* m = std::get_if<wire::JoinRandomRoom>(&request)) {
        if (Room* r = FindMatch(m->expected, m->maxPlayers)) return Enter(c, *r);
        return JoinFailed(c, Code::JoinRandomRoom, JoinError::NoMatchFound);
    }
}

void Relay::Heartbeat(double now) {
    nextHeartbeat_ = now + kHeartbeatSeconds;
    NodeState s;
    s.players = static_cast<int>(admitted_);
    s.rooms = static_cast<int>(rooms_.size());
    s.draining = draining_;
    for (auto& [name, r] : rooms_) {
        if (r->Listable()) s.listed.push_back(EntryOf(*r));
        if (r->Joinable()) s.joinable.push_back(JoinableOf(*r));
        if (r->isPrivate && r->codeEpoch > 0) s.codes.emplace_back(name, r->codeEpoch);
    }
    directory_->Heartbeat(s, now);
}

void Relay::PublishChanges(const std::vector<wire::RoomEntry>& changes, const std::vector<std::string>& names) {
    std::vector<JoinableRoom> joinable;
    std::vector<std::pair<std::string, std::string>> gone;
    for (auto& name : names) {
        auto it = rooms_.find(name);
        auto was = inIndex_.find(name);
        if (it != rooms_.end() && it->second->Joinable()) {
            auto j = JoinableOf(*it->second);
            if (was != inIndex_.end() && was->second != j.index) gone.emplace_back(name, was->second);
            inIndex_[name] = j.index;
            joinable.push_back(std::move(j));
        } else if (was != inIndex_.end()) {
            gone.emplace_back(name, was->second);
            inIndex_.erase(was);
        }
    }
    directory_->Changed(changes, joinable, gone);
}

}  // namespace crossrace::relay
