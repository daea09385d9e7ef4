#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/RoomTypes.h"
#include "TokenBucket.h"
#include "Identity.h"
#include "Referee.h"
#include "platform/room/wire/Limits.h"
#include "platform/room/wire/Messages.h"

namespace crossrace::relay {

struct Room;

// Watching: following a room's match without a seat (Client::watched).
enum class ClientState { Connecting, Authenticating, Master, Lobby, InRoom, Watching, Closing };

struct Client {
    std::uint64_t serial = 0;
    ENetPeer* peer = nullptr;
    ClientState state = ClientState::Connecting;
    Identity who;
    Room* room = nullptr;
    Room* watched = nullptr;  // while Watching; never a member of it
    std::int32_t actor = 0;
    TokenBucket messages{engine::room::wire::kMessagesPerSecond, engine::room::wire::kMessageBurst};
    Strikes strikes{engine::room::wire::kStrikeLimit, engine::room::wire::kStrikeFadePerSecond};
    // A room request waiting on the directory of all nodes, answered in a later Update.
    std::optional<engine::room::wire::ClientMessage> asked;
};

// A seated player whose connection dropped: the seat waits for it to come back.
struct HeldSeat {
    std::string playerId;
    std::string name;
    std::int32_t actor = 0;
    double until = 0;  // game time
};

// One event of a room's match log, compact: a room keeps thousands.
struct LogEntry {
    std::uint8_t code = 0;  // 22-25, or 41 for a departure
    std::int8_t seat = -1;
    std::int8_t pawn = -1;
    std::int8_t value = -1;
};

// The offer of the same match again, from the moment a match is over.
struct RematchOffer {
    bool decided = false;  // whether there is an offer was settled at the end
    bool open = false;
    engine::room::wire::Reason ended = engine::room::wire::Reason::None;  // why there is none
    std::vector<std::int32_t> accepted;                                   // seats, in the order they asked
};

// Room creations of one account: kept by player id, so signing in again
// does not refill them.
inline TokenBucket CreationAllowance() {
    return {engine::room::wire::kRoomCreationsPerMinute / 60, engine::room::wire::kRoomCreationsPerMinute};
}

struct Room {
    std::uint64_t serial = 0;
    std::string name;
    std::int32_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    // Created with a name (a private room's code): reached by that name only,
    // never listed, never found by a random join.
    bool isPrivate = false;
    bool publishUserId = false;
    std::vector<std::string> lobbyKeys;
    engine::room::Table properties;
    std::int32_t nextActor = 1;
    std::vector<Client*> members;  // join order: the first is the master
    bool computersAsked = false;   // a member raised AddBot before the seats were fixed
    std::unique_ptr<Referee> referee;  // from the moment the seats are fixed
    double refereeDue = std::numeric_limits<double>::infinity();  // its entry in the referees' queue
    engine::room::wire::MatchSeats seatsAnnounced;  // as at the close, yourSeat to fill in
    std::vector<HeldSeat> held;
    std::vector<LogEntry> matchLog;  // what a player put back missed
    bool keepsSeats = false;  // refereed, not over, its log within bounds
    std::string logFile;      // in the data folder; "" when not kept there
    std::string logPending;   // records not written yet
    // Those who follow the match without a seat: they hear what the members
    // hear and count in nothing.
    std::vector<Client*> watchers;
    std::string watchKey;  // made with the referee; its seats' friends watch by it
    // With a directory of several nodes: when it became joinable (wall-clock
    // seconds, the oldest is found first), and the epoch of its private code
    // (0: none held; the code was taken by another node while this one stalled).
    double since = 0;
    std::int64_t codeEpoch = 0;
    RematchOffer rematch;

    bool Full() const { return static_cast<std::int32_t>(members.size() + held.size()) >= maxPlayers; }
    bool Joinable() const { return open && visible && !isPrivate && !Full(); }
    bool Listable() const { return visible && !isPrivate; }
    std::int32_t Master() const { return members.empty() ? 0 : members.front()->actor; }
    bool Empty() const { return members.empty() && held.empty(); }
    bool Listed(const std::string& key) const;
};

// Adds a match event the referee sent to the room's compact log; false
// when the log is at its bound.
bool AppendLogEntry(Room& r, const engine::room::wire::Event& e);

// About what a table takes on the wire, for the room's size limit.
std::size_t TableBytes(const engine::room::Table& t);

}  // namespace crossrace::relay
