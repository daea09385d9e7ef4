#include <algorithm>

#include "Relay.h"

namespace crossrace::relay {

using wire::Code;
using wire::JoinError;
using wire::Reason;

namespace {

// A room's player as a member sees it: user ids only where the room
// publishes them, and always one's own.
wire::PlayerInfo InfoOf(const Client& c, const Room& r, const Client* viewer) {
    // A null viewer matches nobody, so a message shared by several members carries the id only if
    // the room publishes it.
    return {c.actor, r.publishUserId || &c == viewer ? c.who.playerId : std::string(), c.who.name};
}

// Estimate of a room entry's bytes, to keep list frames under the limit.
std::size_t EntryBytes(const wire::RoomEntry& e) { return e.name.size() + 24 + TableBytes(e.properties); }

}  // namespace

void Relay::JoinLobby(Client& c) {
    c.state = ClientState::Lobby;
    lobby_.insert(&c);
    Send(c, wire::LobbyJoined{});
    std::vector<wire::RoomEntry> all = directory_ ? directory_->RemoteEntries() : std::vector<wire::RoomEntry>{};
    for (auto& [name, r] : rooms_)
        if (r->Listable()) all.push_back(EntryOf(*r));
    SendList(all, {&c});
    Send(c, CurrentCounts());
}

void Relay::LeaveLobby(Client& c) {
    lobby_.erase(&c);
    c.state = ClientState::Master;
    Send(c, wire::LobbyLeft{});
}

void Relay::JoinFailed(Client& c, Code request, JoinError error) {
    Send(c, wire::JoinFailed{request, error, wire::JoinErrorText(error)});
}

Room* Relay::FindMatch(const Table& expected, std::int32_t maxPlayers) {
    for (auto& [serial, r] : joinable_) {
        if (maxPlayers != 0 && r->maxPlayers != maxPlayers) continue;
        // Exact: the same key lobby-listed, the same kind, the same value;
        // so "10" meets neither "10.0" nor 10.
        bool match = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
            if (!r->Listed(kv.first)) return false;
            auto it = r->properties.find(kv.first);
            return it != r->properties.end() && it->second == kv.second;
        });
        if (match) return r;
    }
    return nullptr;
}

void Relay::JoinRandom(Client& c, const wire::JoinRandomRoom& m) {
    if (Room* r = FindMatch(m.expected, m.maxPlayers)) return Enter(c, *r);
    if (AskCluster(c, m, m.expected, m.maxPlayers)) return;
    JoinFailed(c, Code::JoinRandomRoom, JoinError::NoMatchFound);
}

void Relay::CreateRoom(Client& c, const wire::CreateRoom& m, double now) {
    if (!m.name.empty() && (rooms_.count(m.name) || claiming_.count(m.name))) {
        JoinFailed(c, Code::CreateRoom, JoinError::NameTaken);
        return;
    }
    // A code is one room's across all nodes: the directory says whether it is free.
    if (directory_ && !m.name.empty() && !draining_ && m.name[0] != '#') {
        claiming_.insert(m.name);
        c.asked = m;
        directory_->Claim(c.serial, m.name);
        return;
    }
    MakeRoom(c, m.name, m.options, Code::CreateRoom, now);
}

void Relay::JoinOrCreate(Client& c, const wire::JoinOrCreateRoom& m, double now) {
    const auto& o = m.options;
    // The room made here must be one the next searcher with the same
    // expectations finds, or two searching at once would still miss.
    bool findable = o.open && o.visible && std::all_of(m.expected.begin(), m.expected.end(), [&](const auto& kv) {
        auto it = o.properties.find(kv.first);
        return it != o.properties.end() && it->second == kv.second &&
               std::find(o.lobbyKeys.begin(), o.lobbyKeys.end(), kv.first) != o.lobbyKeys.end();
    });
    if (!findable) return JoinFailed(c, Code::JoinOrCreateRoom, JoinError::BadOptions);
    if (Room* r = FindMatch(m.expected, o.maxPlayers)) return Enter(c, *r);
    if (AskCluster(c, m, m.expected, o.maxPlayers)) return;
    MakeRoom(c, "", o, Code::JoinOrCreateRoom, now);
}

void Relay::MakeRoom(Client& c, const std::string& name, const wire::RoomOptions& o, Code request, double now) {
    if (o.maxPlayers < 0 || o.maxPlayers > wire::kMaxPlayersPerRoom || o.properties.size() > wire::kMaxRoomProperties ||
        TableBytes(o.properties) > wire::kMaxRoomPropertyBytes || (!name.empty() && name[0] == '#')) {
        JoinFailed(c, request, JoinError::BadOptions);
        return;
    }
    // A draining node makes no rooms: another node does.
    if (draining_) {
        if (!SendElsewhere(c, Reason::Draining)) JoinFailed(c, request, JoinError::TooManyRooms);
        return;
    }
    auto allowance = creations_.try_emplace(c.who.playerId, CreationAllowance()).first;
    if (rooms_.size() >= wire::kMaxRooms || !allowance->second.Take(now)) {
        log.Limited("rooms", now, "refused a room to " + c.who.playerId + ": too many rooms");
        JoinFailed(c, request, JoinError::TooManyRooms);
        return;
    }
    auto r = std::make_unique<Room>();
    r->serial = nextRoomSerial_++;
    // '#' starts the relay's own names only, so they never meet a client's.
    // With other nodes the node's name keeps them apart in every lobby.
    std::string own = directory_ ? directory_->Node() + "." + std::to_string(r->serial) : std::to_string(r->serial);
    r->name = name.empty() ? std::string(1, '#').append(own) : name;
    r->since = WallSeconds();
    r->isPrivate = !name.empty();
    r->maxPlayers = o.maxPlayers == 0 ? wire::kMaxPlayersPerRoom : o.maxPlayers;
    r->open = o.open;
    r->visible = o.visible;
    r->publishUserId = o.publishUserId;
    r->lobbyKeys = o.lobbyKeys;
    r->properties = o.properties;
    Room& room = *r;
    rooms_.emplace(room.name, std::move(r));
    Enter(c, room);
}

// An allowance back at its whole burst is the same as none.
void Relay::ForgetFullAllowances(double now) {
    for (auto it = creations_.begin(); it != creations_.end();)
        it = it->second.Full(now) ? creations_.erase(it) : std::next(it);
}

void Relay::JoinByName(Client& c, const wire::JoinRoom& m) {
    auto it = rooms_.find(m.name);
    // Not here, or its code was taken by another node: the directory knows where.
    bool elsewhere = it == rooms_.end() || (directory_ && it->second->isPrivate && it->second->codeEpoch == 0);
    if (elsewhere && directory_) {
        c.asked = m;
        directory_->Locate(c.serial, m.name);
        return;
    }
    if (it == rooms_.end()) return JoinFailed(c, Code::JoinRoom, JoinError::NoSuchRoom);
    Room& r = *it->second;
    if (!r.open) return JoinFailed(c, Code::JoinRoom, JoinError::RoomClosed);
    if (r.Full()) return JoinFailed(c, Code::JoinRoom, JoinError::RoomFull);
    Enter(c, r);
}

void Relay::Enter(Client& c, Room& r) {
    lobby_.erase(&c);
    c.state = ClientState::InRoom;
    c.room = &r;
    c.actor = r.nextActor++;
    r.members.push_back(&c);

    Send(c, wire::JoinedRoom{StateFor(r, c)});
    SendToRoom(r, wire::PlayerEntered{InfoOf(c, r, nullptr)}, &c);
    Touch(r);
    // A seat another node reserved for this player is taken now.
    if (directory_ && !r.isPrivate) {
        auto j = r.Joinable() ? std::optional<JoinableRoom>(JoinableOf(r)) : std::nullopt;
        directory_->Arrived(r.name, c.who.playerId, j ? &*j : nullptr);
    }
}

void Relay::LeaveRoom(Client& c) {
    Room* r = c.room;
    c.room = nullptr;
    c.state = ClientState::Master;
    if (!r) return;
    std::int32_t actor = c.actor;
    bool wasMaster = r->Master() == actor;
    r->members.erase(std::remove(r->members.begin(), r->members.end(), &c), r->members.end());
    c.actor = 0;
    // The last one out ends the room, and its match.
    if (Vacate(*r)) return;
    SendToRoom(*r, wire::PlayerLeft{actor}, nullptr);
    if (wasMaster && !r->members.empty()) SendToRoom(*r, wire::MasterChanged{r->Master()}, nullptr);
    // The seat goes at this point of the room's order of events.
    if (r->referee) Departed(*r, c.who.playerId);
    if (r->referee) RematchDeparture(*r, c.who.playerId);
    Touch(*r);
    Vacate(*r);
}

wire::RoomState Relay::StateFor(const Room& r, const Client& viewer) const {
    wire::RoomState s{r.name, viewer.actor, r.maxPlayers, r.open, r.visible, r.publishUserId, r.lobbyKeys,
                      r.properties, r.Master(), {}};
    for (Client* m : r.members) s.players.push_back(InfoOf(*m, r, &viewer));
    // A held seat's player is still in the room for the others.
    for (auto& h : r.held) s.players.push_back({h.actor, r.publishUserId ? h.playerId : std::string(), h.name});
    std::sort(s.players.begin(), s.players.end(), [](auto& a, auto& b) { return a.actor < b.actor; });
    return s;
}

bool Relay::Vacate(Room& r) {
    if (!r.Empty()) return false;
    EndWatching(r);
    if (r.referee && !r.logFile.empty()) EndLog(r);
    if (directory_ && r.isPrivate && r.codeEpoch > 0) directory_->Release(r.name, r.codeEpoch);
    logDirty_.erase(&r);
    joinable_.erase(r.serial);
    refereed_.erase(r.serial);
    dirty_.insert(r.name);
    rooms_.erase(r.name);
    return true;
}

void Relay::SetProperties(Client& c, const wire::SetProperties& m) {
    Room& r = *c.room;
    if (config_.referee && m.changes.count("StartTime")) {
        Refuse(c, Code::SetProperties, {Reason::RefereeOnly, "the start time is the relay's clock"});
        return;
    }
    Table merged = r.properties;
    for (auto& [k, v] : m.changes) merged[k] = v;
    if (merged.size() > wire::kMaxRoomProperties || TableBytes(merged) > wire::kMaxRoomPropertyBytes) {
        Reject(c, Code::SetProperties, Reason::LimitExceeded, "the room's properties would pass the relay's limit");
        return;
    }
    r.properties = std::move(merged);
    SendToRoom(r, wire::PropertiesChanged{m.changes, c.actor}, nullptr);
    if (std::any_of(m.changes.begin(), m.changes.end(), [&](auto& kv) { return r.Listed(kv.first); })) Touch(r);
}

void Relay::SetFlags(Client& c, const wire::SetRoomFlags& m, double now) {
    Room& r = *c.room;
    if (r.referee && m.open) {
        Refuse(c, Code::SetRoomFlags, {Reason::RefereeOnly, "the seats are fixed"});
        return;
    }
    bool closing = r.open && !m.open;
    r.open = m.open;
    r.visible = m.visible;
    SendToRoom(r, wire::RoomFlagsChanged{m.open, m.visible}, nullptr);
    Touch(r);
    if (closing && !r.referee && config_.referee) FixSeats(r, now);
}

void Relay::RaiseEvent(Client& c, const wire::RaiseEvent& m, double now) {
    Room& r = *c.room;
    if (r.referee) {
        constexpr std::uint8_t kFirstMatchEvent = 22, kLastMatchEvent = 25;
        bool matchEvent = m.code >= kFirstMatchEvent && m.code <= kLastMatchEvent;
        if (matchEvent || (m.content && m.content->count("SentAt"))) {
            int seat = r.referee->SeatOf(c.who.playerId);
            double at = GameTime(now);
            auto refusal = r.referee->OnEvent(seat, m.code, m.content, at);
            if (refusal) return Refuse(c, Code::RaiseEvent, *refusal);
            if (m.code == 23 || m.code == 24) {
                // What a replay needs to ask the same: the pawn, the roll held.
                auto pawn = m.code == 23 ? engine::room::GetInt(*m.content, "ClickedPawn") : std::nullopt;
                Record(r, "E " + TimeText(at) + " " + std::to_string(seat) + " " + std::to_string(m.code) + " " +
                              std::to_string(pawn.value_or(-1)));
            }
            DrainReferee(r);
            return;
        }
    } else if (m.code == 18) {
        r.computersAsked = true;
    }
    // The sender is the relay's to say: the actor of this connection.
    SendToRoom(r, wire::Event{m.code, m.content, c.actor}, &c);
}

// Can be called repeatedly: both containers hold a room once, so several changes between pushes
// cost one entry.
void Relay::Touch(Room& r) {
    if (r.Joinable()) joinable_[r.serial] = &r;
    else joinable_.erase(r.serial);
    dirty_.insert(r.name);
}

wire::RoomEntry Relay::EntryOf(const Room& r) const {
    // The false before the properties marks a present room; PushLobby sends true there for one
    // that is gone.
    wire::RoomEntry e{r.name, static_cast<std::int32_t>(r.members.size()), r.maxPlayers, r.open, false, {}};
    for (auto& key : r.lobbyKeys)
        if (auto it = r.properties.find(key); it != r.properties.end()) e.properties.insert(*it);
    return e;
}

void Relay::SendList(const std::vector<wire::RoomEntry>& entries, const std::vector<Client*>& to) {
    std::size_t i = 0;
    // An empty list sends nothing. Sizes are estimates, so chunks after their first entry stop at
    // three quarters of the frame limit.
    while (i < entries.size()) {
        wire::RoomListUpdate chunk;
        std::size_t bytes = 16;
        // At least one entry a chunk (the limits keep any entry far under a
        // frame), then as many as fit.
        do {
            bytes += EntryBytes(entries[i]);
            chunk.entries.push_back(entries[i++]);
        } while (i < entries.size() && chunk.entries.size() < wire::kMaxRoomListChunk &&
                 bytes + EntryBytes(entries[i]) < wire::kMaxRelayFrameBytes * 3 / 4);
        auto encoded = wire::Encode(wire::RelayMessage{std::move(chunk)});
        ENetPacket* p = enet_packet_create(encoded.data(), encoded.size(), ENET_PACKET_FLAG_RELIABLE);
        bool sent = false;
        for (Client* c : to) {
            if (enet_peer_send(c->peer, wire::kReliableChannel, p) == 0) sent = true;
            else NotSent(*c, Code::RoomListUpdate);
        }
        // ENet counts references to the shared packet and frees it after the last delivery. If no
        // peer took it, it is still ours to free.
        if (!sent) enet_packet_destroy(p);
    }
}

wire::Counts Relay::CurrentCounts() const {
    auto [players, rooms] = directory_ ? directory_->OthersCounts() : std::pair<int, int>{0, 0};
    return {static_cast<std::int32_t>(admitted_) + players, static_cast<std::int32_t>(rooms_.size()) + rooms};
}

void Relay::PushLobby(double now) {
    if (!dirty_.empty() && now >= nextListPush_) {
        std::vector<wire::RoomEntry> changes;
        std::vector<std::string> names;
        if (directory_) names.assign(dirty_.begin(), dirty_.end());
        for (auto& name : dirty_) {
            auto it = rooms_.find(name);
            if (it != rooms_.end() && it->second->Listable()) {
                listed_.insert(name);
                changes.push_back(EntryOf(*it->second));
            } else if (listed_.erase(name)) {
                changes.push_back(wire::RoomEntry{name, 0, 0, false, true, {}});
            }
        }
        dirty_.clear();
        nextListPush_ = now + wire::kRoomListIntervalSeconds;
        if (!lobby_.empty()) SendList(changes, std::vector<Client*>(lobby_.begin(), lobby_.end()));
        if (directory_) PublishChanges(changes, names);
    }
    if (now >= nextCountsPush_) {
        nextCountsPush_ = now + wire::kCountsIntervalSeconds;
        ForgetFullAllowances(now);
        auto counts = CurrentCounts();
        if (counts.playersOnline != lastCounts_.playersOnline || counts.rooms != lastCounts_.rooms) {
            lastCounts_ = counts;
            for (Client* c : lobby_) Send(*c, counts);
        }
    }
}

}  // namespace crossrace::relay
