#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Directory.h"
#include "Identity.h"
#include "Log.h"
#include "Payouts.h"
#include "Room.h"
#include "RoomStore.h"
#include "TokenBucket.h"
#include "TicketKey.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/RelayRecord.h"
#include "platform/room/wire/FairDice.h"
#include "platform/room/wire/Limits.h"

namespace crossrace::relay {

struct Replayed;

namespace wire = engine::room::wire;
using engine::room::Table;

struct RelayConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 7640;  // 0: a free port
    int ports = 1;              // consecutive ports from `port`, one ENet host each
    std::string webUrl = "http://127.0.0.1:7650";
    bool checkTokens = true;  // off only for a development relay on loopback
    // crossrace-web's public ticket key (base64url); empty: fetched at start
    // from ticketKeyUrl, or from webUrl's /api/auth/ticket-key.
    std::string ticketKey{};
    std::string ticketKeyUrl{};
    double ticketKeyWaitSeconds = 30;
    bool referee = true;      // off only on loopback: rooms forward match events unchecked
    double timeScale = 1;     // the shared clock runs this many times real time
    // ENet's time-out of an unanswering peer, in milliseconds (see
    // enet_peer_timeout). Twice ENet's own, since a lossy link's resends wait
    // longer each time; a peer that is gone meanwhile costs only missed turns.
    std::uint32_t peerTimeoutMinMs = 10000;
    std::uint32_t peerTimeoutMaxMs = 20000;
    double helloTimeoutSeconds = wire::kHelloTimeoutSeconds;
    // Shared with crossrace-web; empty: stakes are neither checked nor paid out.
    std::string serviceKey{};
    double paymentWaitSeconds = 30;  // after the seats are fixed, for every person's stake
    // Where refereed rooms' logs are kept, so a relay started again on it
    // resumes them; "" keeps none.
    std::string dataDir = {};
    // Where a room's seed comes from, by room name; empty: the secure source.
    // Tests set it so that a failing run can be repeated with its dice.
    std::function<wire::Seed(const std::string& room)> roomSeed = nullptr;
    // Several nodes sharing one directory in Redis; an empty host: this relay alone.
    std::string redisHost = {};
    int redisPort = 0;
    std::string node = {};       // this node's name among them
    std::string advertise = {};  // HOST:PORT clients are sent to; "": the listen address
    // Players this node takes before it sends newcomers to another node; 0: no limit.
    int capacity = 0;
};

// Seconds of the wall clock: the oldest joinable room across nodes wins.
double WallSeconds();

// crossrace-relay: the lobby, rooms, events and shared clock of online play
// (docs/relay-protocol.md). Single-threaded: everything happens in Update;
// sign-in tickets are checked with crossrace-web's public key, without asking it.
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
    //  2. with other nodes: the directory's answers (Redirect, or the
    //     request done here), other nodes' sign-ins and rooms, the heartbeat;
    //  3. time-outs: connections that sent no Hello in time, held seats
    //     whose player did not come back;
    //  4. referees: the timed work of matches that is due;
    //  5. the lobby: room list changes and the counts, when due;
    //  6. flush every host, so what step 1-5 queued leaves now.
    // Room logs are written before any host sends, so what a client hears is
    // on disk first.
    void Update(double now);

    // Tells every client the relay is going, and waits up to graceSeconds
    // for their goodbyes.
    void Shutdown(double graceSeconds = 0.5);

    // The shared clock, in seconds.
    double ServerTime(double now) const { return (now - startedAt_) * config_.timeScale; }

    std::size_t ClientCount() const;
    std::size_t RoomCount() const { return rooms_.size(); }
    std::size_t HeldSeatCount() const { return heldBy_.size(); }

    // Takes no new rooms from now on and lets the matches it has finish.
    void Drain();
    bool Draining() const { return draining_; }

    Log log;

private:
    // Connections and frames (Relay.cpp).
    void HandleConnect(ENetPeer* peer, double now);
    void HandleDisconnect(ENetPeer* peer);
    void HandleFrame(Client& c, const ENetPacket& packet, double now);
    void Dispatch(Client& c, const wire::ClientMessage& m, double now);
    void HandleHello(Client& c, const wire::Hello& m, double now);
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

    // The directory of all nodes (RelayCluster.cpp).
    // Asks the other nodes for a seat; false when there is no directory to ask.
    bool AskCluster(Client& c, const wire::ClientMessage& request, const Table& expected, std::int32_t maxPlayers);
    void RunDirectory(double now);
    void Answered(Client& c, const Directory::Answer& a, double now);
    void Redirect(Client& c, const NodeAddress& where, const std::string& room, wire::Reason reason);
    // Sends the client to a node that takes rooms; false when none does.
    bool SendElsewhere(Client& c, wire::Reason reason);
    void Heartbeat(double now);
    void PublishChanges(const std::vector<wire::RoomEntry>& changes, const std::vector<std::string>& names);
    JoinableRoom JoinableOf(const Room& r) const;

    // Refereed matches (RelayMatches.cpp).
    void FixSeats(Room& r, double now);
    void Departed(Room& r, const std::string& playerId);
    void Refuse(Client& c, wire::Code request, const Refusal& why);
    void DrainReferee(Room& r);
    void RunReferees(double now);
    void Record(Room& r, const std::string& line);
    double GameTime(double now) const { return ServerTime(now); }

    // Paid rooms (RelayPayouts.cpp): the start waits for the stakes, the end is
    // reported with the relay's record; free matches are reported for the history.
    void WatchPayments(Room& r, double now);
    // A room resumed from its log: its result is reported at its end as before the stop.
    void ResumePayments(Room& r, double now);
    void RecordPaid(Room& r, const wire::RelayMessage& m);
    void RecordDeparture(Room& r, int seat);
    void AddToRecord(PaidMatch& p, double at, const wire::RelayMessage& m);
    void RunPayouts(double now);
    void CallOff(Room& r, PaidMatch& p, const std::vector<std::string>& unpaid);
    // Dropped connections and coming back (RelayRejoin.cpp).
    bool Keeps(const Client& c) const;  // a seat to hold if this connection drops
    void Hold(Client& c);
    void PutBack(Client& c, Room& r);
    void Rejoin(Client& c, Room& r);
    void ExpireHolds(double now);
    void ReleaseHolds(Room& r);
    void HoldSeat(Room& r, HeldSeat seat);
    wire::RoomState StateFor(const Room& r, const Client& viewer) const;
    void Logged(Room& r, const wire::Event& e);
    // Watching without a seat (RelayWatch.cpp).
    void WatchPlayer(Client& c, const wire::WatchPlayer& m);
    void WatchRoom(Client& c, const wire::WatchRoom& m);
    void StartWatching(Client& c, Room& r, wire::Code request);
    void StopWatching(Client& c);
    void EndWatching(Room& r);  // the room is going
    void SendWatchKey(Client& c, Room& r);
    // The match log so far, in chunks, at least one.
    void SendMatchLog(Client& c, const Room& r);
    // Ends the room when nobody is in it or holds a seat; true when it did.
    bool Vacate(Room& r);

    // The same match again once it is over (RelayRematch.cpp).
    void OfferRematch(Room& r);
    void AnswerRematch(Client& c, const wire::Rematch& m, double now);
    void RematchDeparture(Room& r, const std::string& playerId);
    void EndRematch(Room& r, wire::Reason why, int seat);
    void StartRematch(Room& old, double now);

    // The data folder (RelayResume.cpp).
    void Resume(double now);
    bool ResumeRoom(Replayed& replayed, double& clock, std::string* problem);
    void WriteLogs();
    void EndLog(Room& r);
    std::string HeaderRecord(const Room& r, const wire::Seed& seed, int first, double at) const;
    double RealTime(double gameTime) const { return startedAt_ + gameTime / config_.timeScale; }

    RelayConfig config_;
    std::vector<ENetHost*> hosts_;
    std::vector<std::uint16_t> ports_;
    std::optional<TicketKey> ticketKey_;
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
    std::unique_ptr<Payouts> payouts_;
    std::unordered_map<std::uint64_t, PaidMatch> paid_;  // by room serial, until reported

    std::unordered_map<std::string, Room*> heldBy_;  // player id of a held seat
    // Held seats' ends (game time, room serial, player id), soonest first;
    // an entry whose seat is no longer held until then is stale.
    using HoldDue = std::tuple<double, std::uint64_t, std::string>;
    std::priority_queue<HoldDue, std::vector<HoldDue>, std::greater<HoldDue>> holdQueue_;
    std::unique_ptr<RoomStore> store_;
    std::unique_ptr<Directory> directory_;
    double nextHeartbeat_ = 0;
    bool draining_ = false;
    std::unordered_map<std::string, std::string> inIndex_;
    std::unordered_set<std::string> claiming_;  // private codes asked of the directory, not answered yet  // rooms other nodes may join, by name: index key
    std::unordered_set<Room*> logDirty_;
};

}  // namespace crossrace::relay
