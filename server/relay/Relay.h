#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Identity.h"
#include "Log.h"
#include "Room.h"
#include "TokenBucket.h"
#include "TokenCheck.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

namespace crossrace::relay {

namespace wire = engine::room::wire;
using engine::room::Table;

struct RelayConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 7640;  // 0: a free port
    int ports = 1;              // consecutive ports from `port`, one ENet host each
    std::string webUrl = "http://127.0.0.1:7650";
    bool checkTokens = true;  // off only for a development relay on loopback
    bool referee = true;      // off only on loopback: rooms forward match events unchecked
    double timeScale = 1;     // the shared clock runs this many times real time
    // ENet's time-out of an unanswering peer, in milliseconds (see enet_peer_timeout).
    std::uint32_t peerTimeoutMinMs = 5000;
    std::uint32_t peerTimeoutMaxMs = 10000;
    int tokenWorkers = 4;
    double helloTimeoutSeconds = wire::kHelloTimeoutSeconds;
};

// crossrace-relay: the lobby, rooms, events and shared clock of online play
// (docs/relay-protocol.md). Single-threaded: everything happens in Update,
// except the token checks, which run on TokenCheck's workers and come back
// through Update.
class Relay {
public:
    explicit Relay(RelayConfig config);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Opens the ENet hosts; false with a reason when a port cannot be had.
    bool Start(double now, std::string* error);
    // The ports listened on, the first one first.
    const std::vector<std::uint16_t>& Ports() const { return ports_; }

    // Blocks until a datagram arrives on any host or `seconds` pass.
    void Wait(double seconds);
    // When Update has timed work next (room list push, hello time-out),
    // at most 10 ms away so ENet's own resends and pings keep running.
    double NextDeadline(double now) const;

    // One turn of the service loop, in this order:
    //  1. each host: one ENet I/O pass, then the connects, frames and
    //     disconnects it read, at most kMaxEventsPerHostPerUpdate each, so no
    //     host starves the rest;
    //  2. token check answers: Welcome, or Refused and a disconnect;
    //  3. time-outs: connections that sent no Hello in time;
    //  4. referees: the timed work of matches that is due;
    //  5. the lobby: room list changes and the counts, when due;
    //  6. flush every host, so what step 1-5 queued leaves now.
    void Update(double now);

    // Tells every client the relay is going, and waits up to graceSeconds
    // for their goodbyes.
    void Shutdown(double graceSeconds = 0.5);

    // The shared clock, in seconds.
    double ServerTime(double now) const { return (now - startedAt_) * config_.timeScale; }

    std::size_t ClientCount() const;
    std::size_t RoomCount() const { return rooms_.size(); }

    Log log;

private:
    // Connections and frames (Relay.cpp).
    void HandleConnect(ENetPeer* peer, double now);
    void HandleDisconnect(ENetPeer* peer);
    void HandleFrame(Client& c, const ENetPacket& packet, double now);
    void Dispatch(Client& c, const wire::ClientMessage& m, double now);
    void HandleHello(Client& c, const wire::Hello& m, double now);
    void ApplyTokenResults(double now);
    void Admit(Client& c, Identity who, double now);
    void ExpireHellos(double now);
    void Close(Client& c, wire::Reason reason);
    void Send(Client& c, const wire::RelayMessage& m);
    void SendToRoom(Room& r, const wire::RelayMessage& m, const Client* except);
    void Reject(Client& c, wire::Code request, wire::Reason reason, const std::string& message);
    void NotSent(const Client& c, wire::Code code);  // logs it: a message ENet refused is a fault

    // Lobby and rooms (RelayRooms.cpp).
    void JoinLobby(Client& c);
    void LeaveLobby(Client& c);
    void JoinRandom(Client& c, const wire::JoinRandomRoom& m);
    void CreateRoom(Client& c, const wire::CreateRoom& m, double now);
    void JoinOrCreate(Client& c, const wire::JoinOrCreateRoom& m, double now);
    Room* FindMatch(const Table& expected, std::int32_t maxPlayers);
    // Makes the room and puts `c` in it, or answers `request` with why not.
    void MakeRoom(Client& c, const std::string& name, const wire::RoomOptions& o, wire::Code request, double now);
    void ForgetFullAllowances(double now);
    void JoinByName(Client& c, const wire::JoinRoom& m);
    void Enter(Client& c, Room& r);
    void LeaveRoom(Client& c);
    void SetProperties(Client& c, const wire::SetProperties& m);
    void SetFlags(Client& c, const wire::SetRoomFlags& m, double now);
    void RaiseEvent(Client& c, const wire::RaiseEvent& m, double now);
    void JoinFailed(Client& c, wire::Code request, wire::JoinError error);
    void Touch(Room& r);  // after any change of who can find or join it
    void PushLobby(double now);
    wire::RoomEntry EntryOf(const Room& r) const;
    void SendList(const std::vector<wire::RoomEntry>& entries, const std::vector<Client*>& to);
    wire::Counts CurrentCounts() const;

    // Refereed matches (RelayMatches.cpp).
    void FixSeats(Room& r, double now);
    void Departed(Room& r, const std::string& playerId);
    void Refuse(Client& c, wire::Code request, const Refusal& why);
    void DrainReferee(Room& r);
    void RunReferees(double now);
    double GameTime(double now) const { return ServerTime(now); }
    double RealTime(double gameTime) const { return startedAt_ + gameTime / config_.timeScale; }

    RelayConfig config_;
    std::vector<ENetHost*> hosts_;
    std::vector<std::uint16_t> ports_;
    std::unique_ptr<TokenCheck> tokenCheck_;
    double startedAt_ = 0;
    double now_ = 0;  // of the current Update, for log lines

    std::uint64_t nextSerial_ = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Client>> clients_;
    std::unordered_map<std::string, Client*> byPlayer_;  // admitted clients by player id
    std::deque<std::pair<double, std::uint64_t>> helloDeadlines_;  // in connection order
    std::size_t admitted_ = 0;

    std::uint64_t nextRoomSerial_ = 1;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    std::map<std::uint64_t, Room*> joinable_;  // open, visible, not full; oldest first
    std::unordered_map<std::string, TokenBucket> creations_;  // by player id; only while not full
    std::unordered_set<Client*> lobby_;
    std::unordered_set<std::string> listed_;  // room names the lobby has as present
    std::unordered_set<std::string> dirty_;   // room names whose entry changed
    double nextListPush_ = 0;
    double nextCountsPush_ = 0;
    wire::Counts lastCounts_{-1, -1};

    // Referee deadlines (game time, room serial), soonest first, at most one
    // live entry a room (its refereeDue, never later than its deadline); an
    // entry whose time is no longer its room's refereeDue is stale.
    using Due = std::pair<double, std::uint64_t>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> refereeQueue_;
    std::unordered_map<std::uint64_t, Room*> refereed_;
};

}  // namespace crossrace::relay
