#include "platform/room/RoomClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/room/RelayAddress.h"
#include "platform/room/RoomConnection.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

namespace engine::room {

namespace {
Player FromWire(const wire::PlayerInfo& p, int localActor) {
    return Player{p.actor, p.userId, p.nickName, p.actor == localActor, false};
}
wire::RoomOptions ToWire(const RoomOptions& o) {
    return {o.maxPlayers, o.customRoomProperties, o.customRoomPropertiesForLobby, o.publishUserId, o.isOpen, o.isVisible};
}
}  // namespace

RoomClient& RoomClient::Make() {
    instance_ = new RoomClient();
    return *instance_;
}

RoomClient::RoomClient() = default;
RoomClient::~RoomClient() = default;

void RoomClient::Reset() {
    if (connection_) connection_->Close();
    connection_.reset();
    awaitingTicket_ = false;
    ticketSource_ = nullptr;
    connected_ = offline_ = inRoom_ = inLobby_ = creating_ = joinOrCreating_ = false;
    rejoin_ = {};
    testNow_ = nullptr;
    matchOver_ = joinAsked_ = putBack_ = awaitingPutBack_ = signedInElsewhere_ = watching_ = rematchAsked_ = false;
    watchKey_.clear();
    localActor_ = masterActor_ = playersOnline_ = roomsOnline_ = 0;
    disconnectReason_.clear();
    room_ = {};
    players_.clear();
    seats_.reset();
    roomList_.clear();
    sent_.clear();
    pending_.clear();
    clock_ = {};
    asked_.reset();
    fallback_.reset();
    redirectRoom_.clear();
    redirecting_ = lobbyWanted_ = false;
    redirects_ = 0;
}

void RoomClient::AttachTo(Engine& engine) {
    // The pump holds a bare pointer to this client, which must outlive its use by the engine.
    engine.SetPump("room", [this] { return Service(); });
}

void RoomClient::ClearRoom() {
    inRoom_ = false;
    matchOver_ = putBack_ = watching_ = rematchAsked_ = false;
    watchKey_.clear();
    players_.clear();
    seats_.reset();
    room_ = {};
    localActor_ = masterActor_ = 0;
}

void RoomClient::Queue(std::function<void()> notification) { pending_.push_back(std::move(notification)); }

// A steady clock, since a correction of the wall clock between request and reply would falsify the
// round trip.
double RoomClient::RealNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- Connection -------------------------------------------------------------------

bool RoomClient::ConnectUsingSettings(const std::string& token) {
    // Read anew at each call, so a changed setting applies to the next connection.
    RelayAddress address = RelayAddress::FromSettings();
    return Connect(address.host, address.port, token);
}

bool RoomClient::Connect(const std::string& host, std::uint16_t port, const std::string& token) {
    if ((connection_ && connection_->IsOpen()) || awaitingTicket_) return true;  // already on its way
    offline_ = false;
    disconnectReason_.clear();
    if (token.empty() || token.size() > wire::kMaxTokenBytes) {
        disconnectReason_ = "no usable sign-in token";
        return false;
    }
    token_ = token;
    host_ = host;
    port_ = port;
    signedInElsewhere_ = false;
    Log::Info("Connecting to the room service at " + host + ":" + std::to_string(port));
    if (ticketSource_) {
        AskTicket();
        return true;
    }
    hello_ = token_;
    std::string error;
    if (!Open(error)) {
        disconnectReason_ = error;
        return false;
    }
    return true;
}

bool RoomClient::Open(std::string& error) {
    connection_ = std::make_unique<RoomConnection>();
    if (!connection_->Open(host_, port_, error)) {
        connection_.reset();
        Log::Error("Room service: " + error);
        return false;
    }
    return true;
}

void RoomClient::AskTicket() {
    awaitingTicket_ = true;
    std::uint64_t ask = ++ticketAsk_;
    // A copy: the source may be replaced while it answers.
    auto source = ticketSource_;
    source(token_, [this, ask](std::string ticket, bool refused) { TicketArrived(ask, std::move(ticket), refused); });
}

void RoomClient::TicketArrived(std::uint64_t ask, std::string ticket, bool refused) {
    if (ask != ticketAsk_ || !awaitingTicket_) return;  // disconnected meanwhile, or asked again
    awaitingTicket_ = false;
    std::string error = refused ? wire::ReasonText(wire::Reason::BadToken)
                        : ticket.empty() || ticket.size() > wire::kMaxTokenBytes
                            ? "the web service gave no sign-in ticket for the room service"
                            : "";
    if (error.empty()) {
        hello_ = std::move(ticket);
        if (Open(error)) return;
    }
    // While reconnecting the next try asks again, unless the token itself is refused.
    if (rejoin_.active && !refused) return;
    if (rejoin_.active) {
        GiveUpReconnecting(error);
        return;
    }
    disconnectReason_ = error;
    Queue([this, error] { Lost(error); });
}

void RoomClient::Disconnect() {
    bool hadLink = (connection_ && connection_->IsOpen()) || awaitingTicket_;
    awaitingTicket_ = false;
    rejoin_ = {};
    awaitingPutBack_ = false;
    if (connection_) connection_->Close(200);
    connection_.reset();
    if (!connected_ && !hadLink) return;
    connected_ = inLobby_ = false;
    ClearRoom();
    Queue([this] { onDisconnected(); });
}

void RoomClient::Lost(const std::string& reason) {
    // The link closed itself; a new one opened since then stays.
    if (connection_ && !connection_->IsOpen()) connection_.reset();
    connected_ = inLobby_ = awaitingPutBack_ = false;
    ClearRoom();
    if (disconnectReason_.empty()) disconnectReason_ = reason;
    Log::Error("Disconnected from the room service: " + disconnectReason_);
    onDisconnected();
}

void RoomClient::SetOfflineMode(bool value) {
    double now = Engine::CurrentOrNull() ? Engine::Current().time() : 0;
    // Every offline match asks for offline mode and counts its time from there,
    // also when the previous match left it on.
    if (value) offlineSince_ = now;
    if (value == offline_) return;
    // Done while offline_ is still false; the listener hears of the disconnection at the next
    // Service.
    if (value && connection_) Disconnect();
    offline_ = value;
    // A room does not survive the switch in either direction, and no onLeftRoom is queued for it.
    ClearRoom();
}

// ---- What the relay says ----------------------------------------------------------

// Each message changes the client's view when it is delivered, right before
// its notification, so a listener always finds the state that goes with it.
struct RoomClient::Handler {
    RoomClient& c;

    void operator()(const wire::Welcome& m) {
        c.connected_ = true;
        c.UserId = m.userId;
        c.NickName = m.nickName;
        c.playersOnline_ = m.playersOnline;
        if (std::exchange(c.redirecting_, false)) return c.Redirected();
        // The relay says right after Welcome whether it holds a match for this player.
        c.awaitingPutBack_ = true;
        Log::Info("Connected to the room service as " + m.userId);
        c.onConnectedToMaster();
    }
    void operator()(const wire::Refused& m) {
        c.disconnectReason_ = m.message.empty() ? wire::ReasonText(m.reason) : m.message;
        if (m.reason == wire::Reason::SignedInElsewhere) c.signedInElsewhere_ = true;
    }
    void operator()(const wire::LobbyJoined&) {
        c.inLobby_ = true;
        c.onJoinedLobby();
    }
    void operator()(const wire::LobbyLeft&) { c.inLobby_ = false; }
    void operator()(const wire::RoomListUpdate& m) {
        for (const auto& e : m.entries) {
            auto it = std::find_if(c.roomList_.begin(), c.roomList_.end(), [&](auto& r) { return r.name == e.name; });
            if (e.removed) {
                if (it != c.roomList_.end()) c.roomList_.erase(it);
                continue;
            }
            RoomInfo info{e.name, e.playerCount, e.maxPlayers, e.open, true, e.properties};
            if (it == c.roomList_.end())
                c.roomList_.push_back(std::move(info));
            else
                *it = std::move(info);
        }
        c.onRoomListUpdate(c.roomList_);
    }
    void operator()(const wire::Counts& m) {
        c.playersOnline_ = m.playersOnline;
        c.roomsOnline_ = m.rooms;
    }
    void operator()(const wire::JoinFailed& m) {
        // The room a Redirect named filled meanwhile: the search goes on here.
        if (c.fallback_ && m.request == wire::Code::JoinRoom) {
            auto again = std::move(*c.fallback_);
            c.fallback_.reset();
            c.Ask(again);
            return;
        }
        c.asked_.reset();
        c.redirects_ = 0;
        int code = static_cast<int>(m.error);
        std::string message = m.message.empty() ? wire::JoinErrorText(m.error) : m.message;
        c.creating_ = c.joinOrCreating_ = c.joinAsked_ = false;
        if (m.request == wire::Code::WatchPlayer || m.request == wire::Code::WatchRoom)
            c.onWatchFailed(message);
        else if (m.request == wire::Code::JoinRandomRoom || m.request == wire::Code::JoinOrCreateRoom)
            c.onJoinRandomFailed(code, message);
        else if (m.request == wire::Code::CreateRoom)
            c.onCreateRoomFailed(code, message);
        else
            c.onJoinRoomFailed(code, message);
    }
    void operator()(const wire::JoinedRoom& m) {
        const auto& r = m.room;
        c.asked_.reset();
        c.fallback_.reset();
        c.redirects_ = 0;
        // A room this device did not ask for: the relay held its seat.
        c.putBack_ = !std::exchange(c.joinAsked_, false) && c.awaitingPutBack_;
        c.awaitingPutBack_ = false;
        // A new room (a rematch moves the players without a leave): its match is yet to come.
        c.matchOver_ = c.rematchAsked_ = false;
        c.seats_.reset();
        c.inRoom_ = true;
        c.inLobby_ = false;
        c.localActor_ = r.actor;
        c.masterActor_ = r.master;
        c.room_ = RoomInfo{r.name, static_cast<std::int32_t>(r.players.size()), r.maxPlayers, r.open, r.visible,
                           r.properties};
        c.players_.clear();
        for (const auto& p : r.players) c.players_.push_back(FromWire(p, r.actor));
        if (!c.watching_ && std::none_of(c.players_.begin(), c.players_.end(), [](auto& p) { return p.isLocal; }))
            c.players_.push_back(Player{r.actor, c.UserId, c.NickName, true, false});
        // A join-or-create made the room when this device is its first and only player.
        bool madeIt = std::exchange(c.joinOrCreating_, false) && r.actor == 1 && r.players.size() == 1;
        bool created = std::exchange(c.creating_, false) || madeIt;
        if (created) c.onCreatedRoom();
        c.onJoinedRoom();
    }
    void operator()(const wire::PlayerEntered& m) {
        if (!c.inRoom_) return;
        Player p = FromWire(m.player, c.localActor_);
        c.players_.push_back(p);
        c.room_.playerCount = static_cast<std::int32_t>(c.players_.size());
        c.onPlayerEnteredRoom(p);
    }
    void operator()(const wire::PlayerLeft& m) {
        if (!c.inRoom_) return;
        auto it = std::find_if(c.players_.begin(), c.players_.end(), [&](auto& p) { return p.actorNumber == m.actor; });
        if (it == c.players_.end()) return;
        Player gone = *it;
        c.players_.erase(it);
        c.room_.playerCount = static_cast<std::int32_t>(c.players_.size());
        c.onPlayerLeftRoom(gone);
    }
    void operator()(const wire::MasterChanged& m) {
        if (!c.inRoom_) return;
        c.masterActor_ = m.actor;
        if (const Player* master = c.MasterClient()) c.onMasterClientSwitched(*master);
    }
    void operator()(const wire::PropertiesChanged& m) {
        if (!c.inRoom_) return;
        for (auto& [k, v] : m.changes) c.room_.customProperties[k] = v;
        c.onRoomPropertiesChanged(m.changes);
    }
    void operator()(const wire::RoomFlagsChanged& m) {
        c.room_.isOpen = m.open;
        c.room_.isVisible = m.visible;
    }
    void operator()(const wire::Event& m) {
        if (!c.inRoom_) return;  // sent to a room this device has left
        c.onEvent(EventData{m.code, m.content, m.sender});
    }
    void operator()(const wire::LeftRoom&) {
        // A watched room that ended: the relay let go of this device unasked.
        if (c.watching_) c.ClearRoom();
        c.onLeftRoom();
    }
    void operator()(const wire::Watching& m) {
        c.watching_ = true;
        c.awaitingPutBack_ = false;
        Log::Info("Watching room " + m.room + " (" + std::to_string(m.watchers) + " watching)");
    }
    void operator()(const wire::WatchKey& m) { c.watchKey_ = m.key; }
    // Read as it arrives; queued only to say the relay put nothing back.
    void operator()(const wire::TimeReply&) {
        if (!std::exchange(c.awaitingPutBack_, false)) return;
        if (c.rejoin_.active) {
            c.GiveUpReconnecting("the match no longer holds this device's seat");
            return;
        }
        c.onNotPutBack();
    }
    void operator()(const wire::MatchSeats& m) {
        if (!c.inRoom_) return;
        MatchSeating seats{m.mode, {}, m.yourSeat, m.turnSeconds, m.commitment};
        for (const auto& s : m.seats) seats.seats.push_back({s.userId, s.nickName, s.bot});
        c.MatchSeatsArrived(seats);
    }
    void operator()(const wire::MatchEnded& m) {
        if (!c.inRoom_) return;
        c.matchOver_ = true;
        c.onMatchEnded(MatchEnd{{m.ranking.begin(), m.ranking.end()}, {m.points.begin(), m.points.end()}, m.seed});
    }
    void operator()(const wire::Rejected& m) {
        if (m.request == wire::Code::WatchPlayer || m.request == wire::Code::WatchRoom) {
            c.asked_.reset();
            c.onWatchFailed(m.message.empty() ? wire::ReasonText(m.reason) : m.message);
        }
        Log::Error("The room service refused a request (" + std::to_string(static_cast<int>(m.request)) +
                   "): " + wire::ReasonText(m.reason) + (m.message.empty() ? "" : ", " + m.message));
    }
    void operator()(const wire::SeatAway& m) {
        if (c.inRoom_) c.onSeatAway(m.seat, m.secondsLeft);
    }
    void operator()(const wire::SeatBack& m) {
        if (c.inRoom_) c.onSeatBack(m.seat);
    }
    void operator()(const wire::Redirect&) {}  // followed as it arrives
    void operator()(const wire::RematchOffer& m) {
        if (c.inRoom_) c.onRematchOffer(std::vector<int>(m.accepted.begin(), m.accepted.end()));
    }
    void operator()(const wire::RematchOff& m) {
        if (c.inRoom_) c.onRematchOff(static_cast<int>(m.reason), m.seat);
    }
    void operator()(const wire::MatchLog& m) {
        if (!c.inRoom_) return;
        std::vector<EventData> events;
        events.reserve(m.events.size());
        for (const auto& e : m.events) events.push_back(EventData{e.code, e.content, 0});
        c.onMatchLog(events);
    }
};

void RoomClient::ReadConnection(std::uint32_t timeoutMs) {
    double now = RealNow();
    double sinceLastRead = lastRead_ > 0 ? now - lastRead_ : 0;
    lastRead_ = now;
    if (!connection_) return;
    // A device that slept mid-match (a closed lid, a stopped process) past the
    // relay's shortest peer time-out has most likely been dropped there, and
    // ENet here would take as long again to notice while the seat's turns run
    // out. It signs in again at once instead.
    bool slept = connected_ && sinceLastRead > kSleptSeconds && inRoom_ && seats_ && !matchOver_ && !offline_ &&
                 !watching_;
    if (slept) {
        connection_->Close();
        connection_.reset();
        Log::Info("This device was asleep for a while; signing in again");
        Queue([this] { LinkDropped("this device was asleep", true); });
        return;
    }
    std::vector<RoomConnection::Incoming> arrived;
    connection_->Poll(arrived, timeoutMs);
    for (auto& in : arrived) {
        switch (in.kind) {
            case RoomConnection::Incoming::Kind::Connected:
                connection_->Send(wire::Hello{wire::kProtocolVersion, hello_});
                break;
            case RoomConnection::Incoming::Kind::Disconnected: {
                auto reason = static_cast<wire::Reason>(in.disconnectData);
                std::string text = in.disconnectData ? wire::ReasonText(reason)
                                   : connected_       ? "the room service closed the connection"
                                                      : "the room service could not be reached";
                bool retry = WorthRetrying(in.disconnectData);
                Queue([this, text, retry] { LinkDropped(text, retry); });
                return;
            }
            case RoomConnection::Incoming::Kind::Message:
                // Followed at once: what the old link says after it no longer matters.
                if (auto* to = std::get_if<wire::Redirect>(&in.message)) {
                    FollowRedirect(*to);
                    return;
                }
                if (auto* reply = std::get_if<wire::TimeReply>(&in.message)) {
                    // Timed as it arrives: a wait in the queue would spoil the round trip.
                    clock_.Sample(reply->clientTime, reply->serverTime, RealNow());
                    Queue([this, r = *reply] { Handler{*this}(r); });
                    break;
                }
                if (auto* welcome = std::get_if<wire::Welcome>(&in.message))
                    clock_.Start(welcome->serverTime, welcome->timeScale, RealNow());
                Queue([this, message = std::move(in.message)] { std::visit(Handler{*this}, message); });
                break;
        }
    }
}

bool RoomClient::Service() {
    // Pumped every frame: offline there is seldom anything to do, and the
    // work out of line costs such a frame a test.
    if (!connection_ && pending_.empty() && !rejoin_.active) return false;
    return ServiceNow();
}

bool RoomClient::ServiceNow() {
    TryReconnect();
    ReadConnection(0);
    if (connection_ && clock_.WantsSample(RealNow())) {
        double now = RealNow();
        clock_.MarkRequested(now);
        connection_->Send(wire::TimeRequest{now});
    }
    if (pending_.empty()) return false;
    // Messages wait while a scene loads, so the new scene's listeners get them;
    // a listener that starts a load holds back the ones after it.
    auto* engine = Engine::CurrentOrNull();
    std::size_t done = 0;
    while (done < pending_.size()) {
        if (engine && engine->IsLoadingScene()) break;
        auto notification = std::move(pending_[done++]);
        notification();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    return done > 0;
}

// Waits at most a second: 2.5 becomes 1000 ms, a negative value 0. What arrives is queued and runs
// at the next Service. Without a link it just sleeps, so a loop around it does not spin.
void RoomClient::WaitForTraffic(double seconds) {
    auto ms = static_cast<std::uint32_t>(std::clamp(seconds, 0.0, 1.0) * 1000);
    if (connection_ && connection_->IsOpen())
        ReadConnection(ms);
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Other nodes ----------------------------------------------------------------

void RoomClient::Ask(const wire::ClientMessage& request) {
    joinAsked_ = connection_ && connection_->Send(request);
    if (joinAsked_) asked_ = request;
}

void RoomClient::FollowRedirect(const wire::Redirect& to) {
    // Two nodes that send a request to each other end it here.
    constexpr int kMaxRedirects = 4;
    if (++redirects_ > kMaxRedirects) {
        Log::Error("Room service: too many redirects; staying on " + host_);
        return;
    }
    Log::Info("The room service sends this device to " + to.host + ":" + std::to_string(to.port));
    lobbyWanted_ = lobbyWanted_ || inLobby_;
    inLobby_ = false;
    redirectRoom_ = to.room;
    if (connection_) connection_->Close();
    connection_.reset();
    host_ = to.host;
    port_ = static_cast<std::uint16_t>(to.port);
    // Sent away before its first Welcome (a full node): the next Welcome is
    // the game's first, and is heard as such.
    redirecting_ = connected_;
    // A connection of its own, so a ticket of its own.
    if (ticketSource_) return AskTicket();
    std::string error;
    if (!Open(error)) {
        disconnectReason_ = error;
        Queue([this, error] { LinkDropped(error, false); });
    }
}

void RoomClient::Redirected() {
    if (!redirectRoom_.empty()) {
        // A random join's seat: should it be gone, the search starts again here.
        if (asked_ && !std::holds_alternative<wire::JoinRoom>(*asked_)) fallback_ = asked_;
        connection_->Send(wire::JoinRoom{std::exchange(redirectRoom_, {})});
    } else if (asked_) {
        connection_->Send(*asked_);
    } else if (lobbyWanted_) {
        connection_->Send(wire::JoinLobby{});
    }
    lobbyWanted_ = false;
}

// ---- Lobby and rooms ----------------------------------------------------------------

void RoomClient::JoinLobby() {
    // inLobby_ changes when the relay confirms, not here.
    if (connection_ && connected_) connection_->Send(wire::JoinLobby{});
}

bool RoomClient::IsMasterClient() const {
    // Offline this device decides everything, even before a room exists.
    if (offline_) return true;
    if (!inRoom_) return false;
    if (const Player* master = MasterClient()) return master->isLocal;
    return false;
}

// If the service named actor 3 and 3 is not listed, the answer is null, not a substitute. If it
// named nobody, then of 2 (inactive), 4 and 5 it is 4. The pointer leads into players_ and holds
// until that list changes.
const Player* RoomClient::MasterClient() const {
    if (!inRoom_) return nullptr;
    const Player* master = nullptr;
    for (auto& p : players_) {
        if (masterActor_ != 0) {
            if (p.actorNumber == masterActor_) return &p;
            continue;
        }
        // Without word from the service: the active player with the lowest actor number.
        if (!p.isInactive && (!master || p.actorNumber < master->actorNumber)) master = &p;
    }
    return master;
}

const Player* RoomClient::LocalPlayer() const {
    for (auto& p : players_)
        if (p.isLocal) return &p;
    return nullptr;
}

void RoomClient::EnterRoom(const Table& properties, std::vector<Player> players) {
    inRoom_ = true;
    matchOver_ = rematchAsked_ = false;
    room_.customProperties = properties;
    players_ = std::move(players);
    room_.playerCount = static_cast<std::int32_t>(players_.size());
    for (auto& p : players_)
        if (p.isLocal) localActor_ = p.actorNumber;
}

void RoomClient::PlayerLeft(int actorNumber) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](auto& p) { return p.actorNumber == actorNumber; });
    if (it == players_.end()) return;
    // The queued notification outlives the entry, so it carries its own copy.
    Player gone = *it;
    players_.erase(it);
    Queue([this, gone] { onPlayerLeftRoom(gone); });
}

bool RoomClient::JoinRandomRoom(const Table& expectedProperties, int maxPlayers) {
    if (offline_ || !connection_ || !connected_) return false;
    Ask(wire::JoinRandomRoom{expectedProperties, maxPlayers});
    return joinAsked_;
}

bool RoomClient::JoinOrCreateRoom(const Table& expectedProperties, const RoomOptions& options) {
    if (offline_ || !connection_ || !connected_) return false;
    Ask(wire::JoinOrCreateRoom{expectedProperties, ToWire(options)});
    joinOrCreating_ = joinAsked_;
    return joinOrCreating_;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (offline_) {
        inRoom_ = true;
        room_ = RoomInfo{name, 1, options.maxPlayers, options.isOpen, options.isVisible, options.customRoomProperties};
        players_ = {Player{1, UserId, NickName, true, false}};
        localActor_ = 1;
        return true;
    }
    if (!connection_ || !connected_) return false;
    Ask(wire::CreateRoom{name, ToWire(options)});
    creating_ = joinAsked_;
    return creating_;
}

bool RoomClient::CreateRoom(const std::string& name, const Table& customProperties, int maxPlayers) {
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.customRoomProperties = customProperties;
    return CreateRoom(name, options);
}

bool RoomClient::WatchPlayer(const std::string& playerId, const std::string& key) {
    if (offline_ || !connection_ || !connected_ || inRoom_) return false;
    return connection_->Send(wire::WatchPlayer{playerId, key});
}

bool RoomClient::WatchRoom(const std::string& code) {
    if (offline_ || !connection_ || !connected_ || inRoom_) return false;
    // Kept, so a node that sends it to the match's node has it asked there.
    bool sent = connection_->Send(wire::WatchRoom{code});
    if (sent) asked_ = wire::WatchRoom{code};
    return sent;
}

bool RoomClient::JoinRoom(const std::string& name) {
    if (offline_ || !connection_ || !connected_) return false;
    Ask(wire::JoinRoom{name});
    return joinAsked_;
}

void RoomClient::LeaveRoom(bool becomeInactive) {
    if (!inRoom_) return;
    // Cleared before the answer comes, so that the handlers ignore late messages for this room.
    ClearRoom();
    // Online the relay answers, and the notification comes with its answer.
    if (connection_ && connected_ && !offline_) {
        connection_->Send(wire::LeaveRoom{becomeInactive});
        return;
    }
    Queue([this] { onLeftRoom(); });
}

void RoomClient::SetRoomOpen(bool value) {
    if (!inRoom_) return;
    room_.isOpen = value;
    // The message carries both flags, so the one that has not changed goes along from the local
    // copy.
    if (connection_ && connected_) connection_->Send(wire::SetRoomFlags{room_.isOpen, room_.isVisible});
}

void RoomClient::SetRoomVisible(bool value) {
    if (!inRoom_) return;
    room_.isVisible = value;
    if (connection_ && connected_) connection_->Send(wire::SetRoomFlags{room_.isOpen, room_.isVisible});
}

void RoomClient::SetRoomProperties(const Table& changes) {
    if (!inRoom_) return;
    // Applied at once, so the caller reads its own change back without waiting for the relay.
    for (auto& [k, v] : changes) room_.customProperties[k] = v;
    // Online every player hears of it from the relay, this one too.
    if (connection_ && connected_ && !offline_) {
        connection_->Send(wire::SetProperties{changes});
        return;
    }
    Queue([this, changes] { onRoomPropertiesChanged(changes); });
}

double RoomClient::SharedTime() const { return clock_.Estimate(RealNow()); }

bool RoomClient::SendsEvents() const {
    return connection_ && connected_ && !offline_ ? inRoom_ && !watching_ : recordSent_;
}

void RoomClient::RaiseEvent(std::uint8_t code, const std::optional<Table>& content) {
    if (connection_ && connected_ && !offline_) {
        // A watcher has no say in the match.
        if (inRoom_ && !watching_) connection_->Send(wire::RaiseEvent{code, content});
        return;
    }
    // Offline, or online without a transport: nobody receives it.
    if (!recordSent_) return;
    sent_.push_back(EventData{code, content, localActor_});
}

// Delivers an event through the queue as if it had come from the relay, but without the test for
// being in a room.
void RoomClient::Receive(const EventData& event) {
    Queue([this, event] { onEvent(event); });
}

void RoomClient::ReceiveSeats(const MatchSeating& seats) {
    Queue([this, seats] { MatchSeatsArrived(seats); });
}

std::vector<EventData> RoomClient::TakeSentEvents() {
    auto out = std::move(sent_);
    // The list starts over empty, so an event is handed out once.
    sent_.clear();
    return out;
}

}  // namespace engine::room
