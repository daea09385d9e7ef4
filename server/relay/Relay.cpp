#include "Relay.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace crossrace::relay {

using wire::Code;
using wire::Reason;

namespace {

// ENet asks the kernel for 256 KiB socket buffers; a host with thousands of
// peers gets bursts bigger than that, and every datagram lost to a full
// buffer comes back as a resend hundreds of milliseconds later.
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

bool IsLoopback(const std::string& host) { return host.rfind("127.", 0) == 0 || host == "localhost"; }

// What each state may send (docs/relay-protocol.md); room requests in a room
// are answered with JoinFailed instead, so the client's join path hears it.
bool Allowed(ClientState s, Code code) {
    switch (s) {
        case ClientState::Connecting: return code == Code::Hello;
        case ClientState::Authenticating: return false;
        case ClientState::Master:
            return code == Code::JoinLobby || code == Code::JoinRandomRoom || code == Code::CreateRoom ||
                   code == Code::JoinRoom || code == Code::JoinOrCreateRoom || code == Code::TimeRequest ||
                   code == Code::WatchPlayer || code == Code::WatchRoom;
        case ClientState::Lobby:
            return code == Code::LeaveLobby || code == Code::JoinRandomRoom || code == Code::CreateRoom ||
                   code == Code::JoinRoom || code == Code::JoinOrCreateRoom || code == Code::TimeRequest ||
                   code == Code::WatchPlayer || code == Code::WatchRoom;
        case ClientState::InRoom:
            return code == Code::LeaveRoom || code == Code::SetProperties || code == Code::SetRoomFlags ||
                   code == Code::RaiseEvent || code == Code::TimeRequest || code == Code::Rematch;
        case ClientState::Watching: return code == Code::LeaveRoom || code == Code::TimeRequest;
        case ClientState::Closing: return false;
    }
    return false;
}

bool Admitted(ClientState s) {
    return s == ClientState::Master || s == ClientState::Lobby || s == ClientState::InRoom || s == ClientState::Watching;
}

std::string Who(const Client& c) {
    std::string s = "client " + std::to_string(c.serial);
    if (!c.who.playerId.empty()) s += " (" + c.who.playerId + ")";
    return s;
}

ENetPacket* MakePacket(const wire::RelayMessage& m) {
    auto bytes = wire::Encode(m);
    auto code = wire::CodeOf(m);
    return enet_packet_create(bytes.data(), bytes.size(),
                              wire::IsReliable(code) ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
}

}  // namespace

Relay::Relay(RelayConfig config) : config_(std::move(config)) {}

Relay::~Relay() {
    for (auto* h : hosts_) enet_host_destroy(h);
}

bool Relay::Start(double now, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        for (auto* h : hosts_) enet_host_destroy(h);
        hosts_.clear();
        ports_.clear();
        return false;
    };
    if (config_.ports < 1 || config_.ports > 64) return fail("--ports must be 1 to 64");
    if (!(config_.timeScale > 0) || !std::isfinite(config_.timeScale)) return fail("the time scale must be above 0");
    if (!config_.checkTokens && !IsLoopback(config_.host))
        return fail("token checks may be turned off only on a loopback address");
    if (!config_.referee && !IsLoopback(config_.host))
        return fail("the referee may be turned off only on a loopback address");
    if (config_.checkTokens) {
        std::string why;
        std::string url = config_.ticketKeyUrl.empty() ? config_.webUrl + "/api/auth/ticket-key" : config_.ticketKeyUrl;
        ticketKey_ = config_.ticketKey.empty() ? TicketKey::Fetch(url, config_.ticketKeyWaitSeconds, why)
                                               : TicketKey::FromText(config_.ticketKey, why);
        if (!ticketKey_) return fail(why);
    }
    if (enet_initialize() != 0) return fail("ENet did not initialise");

    ENetAddress address{};
    if (enet_address_set_host_ip(&address, config_.host.c_str()) != 0 &&
        enet_address_set_host(&address, config_.host.c_str()) != 0)
        return fail("unknown listen address " + config_.host);
    const std::size_t perAddress = IsLoopback(config_.host) ? wire::kMaxPeersPerHost : wire::kMaxPeersPerAddress;

    // With port 0 the first host takes a free port and the others the ports
    // after it; when one of those is taken, start over with another free port.
    for (int attempt = 0; attempt < 20 && hosts_.empty(); ++attempt) {
        std::uint16_t base = config_.port;
        for (int i = 0; i < config_.ports; ++i) {
            address.port = static_cast<std::uint16_t>(i == 0 ? base : base + i);
            ENetHost* h = enet_host_create(&address, wire::kMaxPeersPerHost, wire::kChannelCount, 0, 0);
            if (!h) {
                for (auto* made : hosts_) enet_host_destroy(made);
                hosts_.clear();
                ports_.clear();
                if (config_.port != 0) return fail("cannot listen on " + config_.host + ":" + std::to_string(address.port));
                break;
            }
            // ENet's defaults take 32 MiB packets and any number of peers
            // from one address: ours are the protocol's. The packet size caps
            // what the relay sends too, so it is the relay's frame size; a
            // client's bigger than its own limit is refused in HandleFrame.
            h->maximumPacketSize = wire::kMaxRelayFrameBytes;
            h->maximumWaitingData = wire::kMaxWaitingBytesPerPeer;
            h->duplicatePeers = perAddress;
            enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
            enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
            if (i == 0) base = h->address.port;
            hosts_.push_back(h);
            ports_.push_back(h->address.port);
        }
    }
    if (hosts_.empty()) return fail("no free run of ports");
    if (!config_.serviceKey.empty()) payouts_ = std::make_unique<Payouts>(config_.webUrl, config_.serviceKey);
    startedAt_ = now_ = now;
    if (!config_.dataDir.empty()) {
        store_ = std::make_unique<RoomStore>(config_.dataDir);
        std::string why;
        if (!store_->Open(&why)) return fail(why);
        Resume(now);
    }
    if (!config_.redisHost.empty()) {
        DirectoryConfig d{config_.redisHost, config_.redisPort, config_.node, {config_.host, ports_.front()},
                          config_.capacity};
        if (!config_.advertise.empty()) {
            auto colon = config_.advertise.rfind(':');
            d.advertise = {config_.advertise.substr(0, colon), std::stoi(config_.advertise.substr(colon + 1))};
        }
        directory_ = std::make_unique<Directory>(std::move(d));
    }
    return true;
}

void Relay::Wait(double seconds) {
    if (seconds <= 0) return;
    std::vector<pollfd> fds;
    for (auto* h : hosts_) fds.push_back({h->socket, POLLIN, 0});
    if (directory_) fds.push_back({directory_->WakeFd(), POLLIN, 0});
    poll(fds.data(), fds.size(), static_cast<int>(std::ceil(seconds * 1000)));
}

double Relay::NextDeadline(double now) const {
    double next = now + 0.010;
    if (!helloDeadlines_.empty()) next = std::min(next, helloDeadlines_.front().first);
    if (!dirty_.empty()) next = std::min(next, nextListPush_);
    if (!refereeQueue_.empty()) next = std::min(next, RealTime(refereeQueue_.top().first));
    if (!holdQueue_.empty()) next = std::min(next, RealTime(std::get<0>(holdQueue_.top())));
    return std::max(now, next);
}

void Relay::Update(double now) {
    now_ = now;
    // 1. Hosts. A service call does the host's I/O (ENet reads up to 256
    // datagrams and walks every peer twice); the events it queued are then
    // taken without further I/O. A connect or a disconnect stops ENet's
    // reading early, so after one the host is serviced again.
    for (auto* h : hosts_) {
        ENetEvent e;
        std::size_t handled = 0;
        while (handled < wire::kMaxEventsPerHostPerUpdate && (WriteLogs(), enet_host_service(h, &e, 0) > 0)) {
            bool cutShort = e.type == ENET_EVENT_TYPE_CONNECT || e.type == ENET_EVENT_TYPE_DISCONNECT;
            do {
                switch (e.type) {
                    case ENET_EVENT_TYPE_CONNECT: HandleConnect(e.peer, now); break;
                    case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(e.peer); break;
                    case ENET_EVENT_TYPE_RECEIVE:
                        if (auto* c = static_cast<Client*>(e.peer->data)) HandleFrame(*c, *e.packet, now);
                        enet_packet_destroy(e.packet);
                        break;
                    case ENET_EVENT_TYPE_NONE: break;
                }
            } while (++handled < wire::kMaxEventsPerHostPerUpdate && enet_host_check_events(h, &e) > 0);
            if (!cutShort) break;
        }
    }
    // 2. The directory's answers and news.
    RunDirectory(now);
    // 3. Time-outs.
    ExpireHellos(now);
    ExpireHolds(now);
    // 4. Referees.
    RunReferees(now);
    RunPayouts(now);
    // 5. Lobby.
    PushLobby(now);
    // 6. Flush.
    WriteLogs();
    for (auto* h : hosts_) enet_host_flush(h);
}

void Relay::Shutdown(double graceSeconds) {
    // Their rooms stay as they are: a relay started on the same data resumes them.
    for (auto& [serial, c] : clients_) {
        if (c->state != ClientState::InRoom || !store_) continue;
        c->room = nullptr;
        c->state = ClientState::Master;
    }
    WriteLogs();
    for (auto& [serial, c] : clients_) Close(*c, Reason::ShuttingDown);
    // ENet says goodbye only once the Refused is acknowledged: give the
    // clients a moment to answer, then go regardless.
    for (int turns = static_cast<int>(graceSeconds * 1000); turns > 0 && !clients_.empty(); --turns) {
        for (auto* h : hosts_) {
            ENetEvent e;
            while (enet_host_service(h, &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) HandleDisconnect(e.peer);
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            }
        }
        Wait(0.001);
    }
    for (auto* h : hosts_) enet_host_flush(h);
}

std::size_t Relay::ClientCount() const { return admitted_; }

void Relay::HandleConnect(ENetPeer* peer, double now) {
    auto c = std::make_unique<Client>();
    c->serial = nextSerial_++;
    c->peer = peer;
    peer->data = c.get();
    enet_peer_timeout(peer, 0, config_.peerTimeoutMinMs, config_.peerTimeoutMaxMs);
    helloDeadlines_.emplace_back(now + config_.helloTimeoutSeconds, c->serial);
    clients_.emplace(c->serial, std::move(c));
}

void Relay::HandleDisconnect(ENetPeer* peer) {
    auto* c = static_cast<Client*>(peer->data);
    peer->data = nullptr;
    if (!c) return;
    if (c->state != ClientState::Closing) {
        // A drop or a goodbye: a seated player's seat waits for it; other
        // rooms hear of it as of a leave.
        bool admitted = Admitted(c->state);
        if (c->state == ClientState::InRoom) {
            if (Keeps(*c)) Hold(*c);
            else LeaveRoom(*c);
        }
        if (c->state == ClientState::Watching) StopWatching(*c);
        lobby_.erase(c);
        if (!c->who.playerId.empty()) {
            auto it = byPlayer_.find(c->who.playerId);
            if (it != byPlayer_.end() && it->second == c) byPlayer_.erase(it);
        }
        if (admitted) --admitted_;
    }
    clients_.erase(c->serial);
}

void Relay::HandleFrame(Client& c, const ENetPacket& packet, double now) {
    if (c.state == ClientState::Closing) return;
    if (packet.dataLength > wire::kMaxClientFrameBytes) {
        log.Limited("too-large", now, "disconnected " + Who(c) + ": a frame of " + std::to_string(packet.dataLength) + " bytes");
        Close(c, Reason::TooLarge);
        return;
    }
    if (!c.messages.Take(now)) {
        log.Limited("flood", now, "dropped a frame of " + Who(c) + ": over " +
                                      std::to_string(int(wire::kMessagesPerSecond)) + " messages per second");
        if (c.strikes.Add(now, 1)) {
            log.Limited("flood-close", now, "disconnected " + Who(c) + ": it kept sending too fast");
            Close(c, Reason::Flood);
        }
        return;
    }
    wire::DecodeError why;
    auto m = wire::DecodeClientFrame({packet.data, packet.dataLength}, &why);
    if (!m) {
        log.Limited("malformed", now, "dropped a frame of " + Who(c) + ": " + wire::DecodeErrorText(why));
        if (c.strikes.Add(now, wire::kMalformedStrike)) {
            log.Limited("malformed-close", now, "disconnected " + Who(c) + ": it kept sending frames that do not read");
            Close(c, Reason::Malformed);
        }
        return;
    }
    Dispatch(c, *m, now);
}

void Relay::Dispatch(Client& c, const wire::ClientMessage& m, double now) {
    Code code = wire::CodeOf(m);
    if (c.state == ClientState::Watching && (code == Code::RaiseEvent || code == Code::SetProperties ||
                                            code == Code::SetRoomFlags)) {
        Refuse(c, code, {Reason::WatcherOnly, wire::ReasonText(Reason::WatcherOnly)});
        return;
    }
    if (!Allowed(c.state, code)) {
        bool roomRequest = code == Code::JoinRandomRoom || code == Code::CreateRoom || code == Code::JoinRoom ||
                           code == Code::JoinOrCreateRoom;
        if (c.state == ClientState::InRoom && roomRequest) JoinFailed(c, code, wire::JoinError::AlreadyInRoom);
        else if (c.state == ClientState::Connecting) Reject(c, code, Reason::WrongState, "send Hello first");
        else Reject(c, code, Reason::WrongState, wire::ReasonText(Reason::WrongState));
        return;
    }
    if (c.asked && (code == Code::JoinRandomRoom || code == Code::CreateRoom || code == Code::JoinRoom ||
                    code == Code::JoinOrCreateRoom || code == Code::WatchPlayer || code == Code::WatchRoom)) {
        Reject(c, code, Reason::WrongState, "a room request is on its way");
        return;
    }
    std::visit(
        [&](const auto& msg) {
            using T = std::decay_t<decltype(msg)>;
            if constexpr (std::is_same_v<T, wire::Hello>) HandleHello(c, msg, now);
            else if constexpr (std::is_same_v<T, wire::JoinLobby>) JoinLobby(c);
            else if constexpr (std::is_same_v<T, wire::LeaveLobby>) LeaveLobby(c);
            else if constexpr (std::is_same_v<T, wire::JoinRandomRoom>) JoinRandom(c, msg);
            else if constexpr (std::is_same_v<T, wire::CreateRoom>) CreateRoom(c, msg, now);
            else if constexpr (std::is_same_v<T, wire::JoinRoom>) JoinByName(c, msg);
            else if constexpr (std::is_same_v<T, wire::JoinOrCreateRoom>) JoinOrCreate(c, msg, now);
            else if constexpr (std::is_same_v<T, wire::LeaveRoom>) {
                if (c.state == ClientState::Watching) StopWatching(c);
                else LeaveRoom(c);
                Send(c, wire::LeftRoom{});
            } else if constexpr (std::is_same_v<T, wire::SetProperties>) SetProperties(c, msg);
            else if constexpr (std::is_same_v<T, wire::SetRoomFlags>) SetFlags(c, msg, now);
            else if constexpr (std::is_same_v<T, wire::RaiseEvent>) RaiseEvent(c, msg, now);
            else if constexpr (std::is_same_v<T, wire::TimeRequest>) Send(c, wire::TimeReply{msg.clientTime, ServerTime(now)});
            else if constexpr (std::is_same_v<T, wire::WatchPlayer>) WatchPlayer(c, msg);
            else if constexpr (std::is_same_v<T, wire::WatchRoom>) WatchRoom(c, msg);
            else if constexpr (std::is_same_v<T, wire::Rematch>) AnswerRematch(c, msg, now);
        },
        m);
}

void Relay::HandleHello(Client& c, const wire::Hello& m, double now) {
    if (m.protocol != wire::kProtocolVersion) {
        log.Limited("protocol", now, "refused " + Who(c) + ": protocol " + std::to_string(m.protocol));
        Close(c, Reason::ProtocolMismatch);
        return;
    }
    c.state = ClientState::Authenticating;
    if (!ticketKey_) {
        auto who = DevelopmentIdentity(m.token);
        if (!who) {
            Close(c, Reason::BadToken);
            return;
        }
        Admit(c, *who, now);
        return;
    }
    auto unixNow = static_cast<std::int64_t>(std::time(nullptr));
    if (auto who = ticketKey_->Check(m.token, unixNow)) {
        Admit(c, std::move(*who), now);
    } else if (ticketKey_->Expired(m.token, unixNow)) {
        log.Limited("ticket-expired", now, "refused " + Who(c) + ": its ticket has expired");
        Close(c, Reason::TicketExpired);
    } else {
        log.Limited("bad-ticket", now, "refused " + Who(c) + ": its ticket is not crossrace-web's");
        Close(c, Reason::BadToken);
    }
}

void Relay::Admit(Client& c, Identity who, double now) {
    // A full node sends newcomers to a node with room; the players it holds
    // (and those coming back to a seat) keep their share of it.
    if (config_.capacity > 0 && admitted_ >= static_cast<std::size_t>(config_.capacity) &&
        !byPlayer_.count(who.playerId) && !heldBy_.count(who.playerId)) {
        log.Limited("full", now, "refused player " + who.playerId + ": this node holds its capacity");
        SendElsewhere(c, Reason::Busy);
        Close(c, Reason::Busy);
        return;
    }
    // One connection per player: the newer one wins, so a player whose old
    // connection hangs can come back at once; in a match it takes the seat over.
    Room* takenOver = nullptr;
    if (auto it = byPlayer_.find(who.playerId); it != byPlayer_.end()) {
        Client& old = *it->second;
        log.Limited("replaced", now, "replaced " + Who(old) + " by a new connection");
        if (old.state == ClientState::InRoom && Keeps(old)) {
            takenOver = old.room;
            std::replace(takenOver->members.begin(), takenOver->members.end(), &old, &c);
            c.actor = old.actor;
            old.room = nullptr;
            old.state = ClientState::Master;
        }
        Close(old, Reason::SignedInElsewhere);
    }
    c.who = std::move(who);
    c.state = ClientState::Master;
    byPlayer_[c.who.playerId] = &c;
    ++admitted_;
    if (directory_) directory_->SignedIn(c.who.playerId);
    Send(c, wire::Welcome{c.who.playerId, c.who.name, ServerTime(now), config_.timeScale,
                          static_cast<std::int32_t>(admitted_)});
    if (takenOver) PutBack(c, *takenOver);
    else if (auto held = heldBy_.find(c.who.playerId); held != heldBy_.end()) Rejoin(c, *held->second);
}

void Relay::ExpireHellos(double now) {
    while (!helloDeadlines_.empty() && helloDeadlines_.front().first <= now) {
        auto serial = helloDeadlines_.front().second;
        helloDeadlines_.pop_front();
        auto it = clients_.find(serial);
        if (it != clients_.end() && it->second->state == ClientState::Connecting) {
            log.Limited("hello", now, "disconnected " + Who(*it->second) + ": no Hello in time");
            Close(*it->second, Reason::HelloMissing);
        }
    }
}

void Relay::Close(Client& c, Reason reason) {
    if (c.state == ClientState::Closing) return;
    bool admitted = Admitted(c.state);
    if (c.state == ClientState::InRoom) LeaveRoom(c);
    if (c.state == ClientState::Watching) StopWatching(c);
    lobby_.erase(&c);
    if (admitted) --admitted_;
    if (!c.who.playerId.empty()) {
        auto it = byPlayer_.find(c.who.playerId);
        if (it != byPlayer_.end() && it->second == &c) byPlayer_.erase(it);
    }
    Send(c, wire::Refused{reason, wire::ReasonText(reason)});
    c.state = ClientState::Closing;
    // Later: the Refused goes out first; ENet's time-out ends it if the peer
    // never answers.
    enet_peer_disconnect_later(c.peer, static_cast<enet_uint32>(reason));
}

void Relay::Send(Client& c, const wire::RelayMessage& m) {
    ENetPacket* p = MakePacket(m);
    if (enet_peer_send(c.peer, wire::ChannelOf(wire::CodeOf(m)), p) != 0) {
        enet_packet_destroy(p);
        NotSent(c, wire::CodeOf(m));
    }
}

void Relay::NotSent(const Client& c, wire::Code code) {
    log.Limited("not-sent", now_, "ENet would not take message " + std::to_string(int(code)) + " for " + Who(c));
}

void Relay::SendToRoom(Room& r, const wire::RelayMessage& m, const Client* except) {
    // One packet for all: ENet counts its references and frees it when sent.
    ENetPacket* p = MakePacket(m);
    bool sent = false;
    for (Client* member : r.members) {
        if (member == except) continue;
        if (enet_peer_send(member->peer, wire::kReliableChannel, p) == 0) sent = true;
        else NotSent(*member, wire::CodeOf(m));
    }
    for (Client* watcher : r.watchers) {
        if (enet_peer_send(watcher->peer, wire::kReliableChannel, p) == 0) sent = true;
        else NotSent(*watcher, wire::CodeOf(m));
    }
    if (!sent) enet_packet_destroy(p);
}

void Relay::Reject(Client& c, Code request, Reason reason, const std::string& message) {
    Send(c, wire::Rejected{request, reason, message});
}

}  // namespace crossrace::relay
