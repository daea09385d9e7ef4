#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/room/RoomTypes.h"

// The messages of the room relay's protocol (docs/relay-protocol.md), one
// struct each, fields in wire order.
namespace engine::room::wire {

enum class Code : std::uint8_t {
    // Client to relay.
    Hello = 1,
    JoinLobby = 2,
    LeaveLobby = 3,
    JoinRandomRoom = 4,
    CreateRoom = 5,
    JoinRoom = 6,
    LeaveRoom = 7,
    SetProperties = 8,
    SetRoomFlags = 9,
    RaiseEvent = 10,
    TimeRequest = 11,
    JoinOrCreateRoom = 12,
    WatchPlayer = 13,
    WatchRoom = 14,
    Rematch = 15,
    // Relay to client.
    Welcome = 32,
    Refused = 33,
    LobbyJoined = 34,
    LobbyLeft = 35,
    RoomListUpdate = 36,
    Counts = 37,
    JoinFailed = 38,
    JoinedRoom = 39,
    PlayerEntered = 40,
    PlayerLeft = 41,
    MasterChanged = 42,
    PropertiesChanged = 43,
    RoomFlagsChanged = 44,
    Event = 45,
    LeftRoom = 46,
    TimeReply = 47,
    Rejected = 48,
    MatchSeats = 49,
    MatchEnded = 50,
    SeatAway = 51,
    SeatBack = 52,
    MatchLog = 53,
    Watching = 54,
    WatchKey = 55,
    Redirect = 56,
    RematchOffer = 57,
    RematchOff = 58,
};

// Why a connection was refused or closed, or one message rejected; also the
// ENet disconnect data.
enum class Reason : std::uint8_t {
    None = 0,
    BadToken = 1,
    TokenCheckUnavailable = 2,
    ProtocolMismatch = 3,
    HelloMissing = 4,
    Malformed = 5,
    TooLarge = 6,
    Flood = 7,
    SignedInElsewhere = 8,
    Busy = 9,
    ShuttingDown = 10,
    WrongState = 11,
    LimitExceeded = 12,
    // A match event the referee refused.
    NotYourTurn = 13,
    NotYourSeat = 14,
    IllegalMove = 15,
    RefereeOnly = 16,
    // A watcher asked for what only a seat may do.
    WatcherOnly = 17,
    TooManyWatchers = 18,
    // Why an ended match is not played again.
    RematchDeclined = 21,
    RematchLeft = 22,
    // Signed by crossrace-web but past its expiry: a new ticket, not a new sign-in, mends it.
    TicketExpired = 23,
    // Sent with Redirect: the room is on another node; this node takes no new rooms.
    RoomElsewhere = 19,
    Draining = 20,
};
// A text a client can show for it.
const char* ReasonText(Reason reason);

// Has no zero or "none" value, so a default JoinFailed already names a real error, NoMatchFound;
// set the field explicitly.
enum class JoinError : std::uint8_t {
    NoMatchFound = 1,
    RoomFull = 2,
    RoomClosed = 3,
    NoSuchRoom = 4,
    NameTaken = 5,
    TooManyRooms = 6,
    BadOptions = 7,
    AlreadyInRoom = 8,
};
const char* JoinErrorText(JoinError error);

struct RoomOptions {
    std::int32_t maxPlayers = 0;  // 0: the relay's maximum
    Table properties;
    std::vector<std::string> lobbyKeys;
    bool publishUserId = false;
    bool open = true;
    bool visible = true;
    bool operator==(const RoomOptions&) const = default;
};

struct PlayerInfo {
    std::int32_t actor = 0;
    std::string userId;  // "" unless the room publishes user ids (or it is you)
    std::string nickName;
    bool operator==(const PlayerInfo&) const = default;
};

struct RoomEntry {
    std::string name;
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;
    bool open = true;
    bool removed = false;
    Table properties;  // the lobby-listed ones
    bool operator==(const RoomEntry&) const = default;
};

struct RoomState {
    std::string name;
    std::int32_t actor = 0;
    std::int32_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    bool publishUserId = false;
    std::vector<std::string> lobbyKeys;
    Table properties;
    std::int32_t master = 0;
    std::vector<PlayerInfo> players;
    bool operator==(const RoomState&) const = default;
};

// Client to relay.
struct Hello {
    // The default 0 differs from kProtocolVersion (1), so a Hello whose sender forgot this field
    // does not pass for a current one.
    std::int32_t protocol = 0;
    std::string token;
    bool operator==(const Hello&) const = default;
};
struct JoinLobby {
    bool operator==(const JoinLobby&) const = default;
};
struct LeaveLobby {
    bool operator==(const LeaveLobby&) const = default;
};
struct JoinRandomRoom {
    Table expected;
    std::int32_t maxPlayers = 0;
    bool operator==(const JoinRandomRoom&) const = default;
};
struct CreateRoom {
    std::string name;
    RoomOptions options;
    bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
    std::string name;
    bool operator==(const JoinRoom&) const = default;
};
struct LeaveRoom {
    bool becomeInactive = false;
    bool operator==(const LeaveRoom&) const = default;
};
struct SetProperties {
    Table changes;
    bool operator==(const SetProperties&) const = default;
};
struct SetRoomFlags {
    bool open = true;
    bool visible = true;
    bool operator==(const SetRoomFlags&) const = default;
};
struct RaiseEvent {
    // An event number with its own range of 0 to 255, unrelated to the enum Code.
    std::uint8_t code = 0;
    // An absent table and an empty one are different values and compare unequal, so test for
    // presence before reading.
    std::optional<Table> content;
    bool operator==(const RaiseEvent&) const = default;
};
struct TimeRequest {
    double clientTime = 0;
    bool operator==(const TimeRequest&) const = default;
};
// A random join that creates the room with `options` when none matches, in
// the same step on the relay, so two who search at once meet.
struct JoinOrCreateRoom {
    Table expected;
    RoomOptions options;
    bool operator==(const JoinOrCreateRoom&) const = default;
};

// After a refereed match: this player wants the same match again (or not).
struct Rematch {
    bool accept = true;
    bool operator==(const Rematch&) const = default;
};

// Relay to client.
struct Welcome {
    std::string userId;
    std::string nickName;
    double serverTime = 0;
    double timeScale = 1;
    std::int32_t playersOnline = 0;
    bool operator==(const Welcome&) const = default;
};
struct Refused {
    Reason reason = Reason::None;
    std::string message;
    bool operator==(const Refused&) const = default;
};
struct LobbyJoined {
    bool operator==(const LobbyJoined&) const = default;
};
struct LobbyLeft {
    bool operator==(const LobbyLeft&) const = default;
};
// One frame holds at most kMaxRoomListChunk entries, so 150 rooms need at least three frames (64 +
// 64 + 22). No field marks the last chunk.
struct RoomListUpdate {
    std::vector<RoomEntry> entries;
    bool operator==(const RoomListUpdate&) const = default;
};
struct Counts {
    std::int32_t playersOnline = 0;
    std::int32_t rooms = 0;
    bool operator==(const Counts&) const = default;
};
struct JoinFailed {
    Code request = Code::JoinRandomRoom;
    JoinError error = JoinError::NoMatchFound;
    std::string message;
    bool operator==(const JoinFailed&) const = default;
};
struct JoinedRoom {
    RoomState room;
    bool operator==(const JoinedRoom&) const = default;
};
struct PlayerEntered {
    PlayerInfo player;
    bool operator==(const PlayerEntered&) const = default;
};
struct PlayerLeft {
    std::int32_t actor = 0;
    bool operator==(const PlayerLeft&) const = default;
};
struct MasterChanged {
    std::int32_t actor = 0;
    bool operator==(const MasterChanged&) const = default;
};
// Carries changed entries rather than the whole table; replacing a room's properties with it would
// lose the untouched ones.
struct PropertiesChanged {
    Table changes;
    std::int32_t sender = 0;
    bool operator==(const PropertiesChanged&) const = default;
};
struct RoomFlagsChanged {
    bool open = true;
    bool visible = true;
    bool operator==(const RoomFlagsChanged&) const = default;
};
struct Event {
    std::uint8_t code = 0;
    std::optional<Table> content;
    // RaiseEvent has no such field, so a client cannot state who raised an event; the number
    // appears only in the relay's frame.
    std::int32_t sender = 0;
    bool operator==(const Event&) const = default;
};
struct LeftRoom {
    bool operator==(const LeftRoom&) const = default;
};
struct TimeReply {
    // Lets a client work out the round trip without remembering its request: 10.00 here and
    // arrival at 10.08 give 0.08. The clock pair travels unsequenced, so replies may be lost or
    // overtake each other.
    double clientTime = 0;
    double serverTime = 0;
    bool operator==(const TimeReply&) const = default;
};
struct Rejected {
    // Hello is a real code, not a "none" marker, so fill this in for every rejection.
    Code request = Code::Hello;
    Reason reason = Reason::None;
    std::string message;
    bool operator==(const Rejected&) const = default;
};

// One seat of a refereed match, in the shared order.
struct MatchSeat {
    std::string userId;
    std::string nickName;
    bool bot = false;
    bool operator==(const MatchSeat&) const = default;
};
// The seats as the relay fixed them when the room closed.
struct MatchSeats {
    std::string mode;
    std::vector<MatchSeat> seats;
    std::int32_t yourSeat = -1;  // -1: the receiver holds no seat
    double turnSeconds = 0;
    std::string commitment;  // hex SHA-256 of the room's seed
    bool operator==(const MatchSeats&) const = default;
};
struct MatchEnded {
    std::vector<std::int32_t> ranking;  // seats, best first
    std::vector<std::int32_t> points;   // by seat
    std::string seed;                   // hex of the seed the commitment stood for
    bool operator==(const MatchEnded&) const = default;
};

// A seated player's connection dropped; its seat is held this long (game
// seconds) for it to come back.
struct SeatAway {
    std::int32_t seat = 0;
    double secondsLeft = 0;
    bool operator==(const SeatAway&) const = default;
};
struct SeatBack {
    std::int32_t seat = 0;
    bool operator==(const SeatBack&) const = default;
};
// One match event of a room's log: Events 22-25 as the relay sent them, and
// departures as code 41 with {"PlayerIndex": seat}.
struct LoggedEvent {
    std::uint8_t code = 0;
    std::optional<Table> content;
    bool operator==(const LoggedEvent&) const = default;
};
// What a player put back into its room missed: the room's match events so
// far, in order. A long log comes as several MatchLog frames in a row.
struct MatchLog {
    std::vector<LoggedEvent> events;
    bool operator==(const MatchLog&) const = default;
};

// Watching a running match without a seat: a friend's, by the player's id
// and the watch key the friend's presence carries, or a private room's by
// its code. Either is answered with Watching and then the room as a player
// put back hears it (JoinedRoom, MatchSeats with no seat, MatchLog), or with
// JoinFailed / Rejected (TooManyWatchers).
struct WatchPlayer {
    std::string playerId;
    std::string key;
    bool operator==(const WatchPlayer&) const = default;
};
struct WatchRoom {
    std::string name;
    bool operator==(const WatchRoom&) const = default;
};
struct Watching {
    std::string room;
    std::int32_t watchers = 0;  // this one included
    bool operator==(const Watching&) const = default;
};
// To each seated player: the secret that lets its friends watch its match.
struct WatchKey {
    std::string key;
    bool operator==(const WatchKey&) const = default;
};
// Go to another node of the service: open a connection to host:port, sign
// in there with the same token, then join `room` (or, with no room, ask
// again what was asked here). Busy: this node is full; Draining: it takes no
// new rooms; RoomElsewhere: the room asked for lives there.
struct Redirect {
    std::string host;
    std::int32_t port = 0;
    std::string room;
    Reason reason = Reason::RoomElsewhere;
    bool operator==(const Redirect&) const = default;
};
// The seats that asked for the same match again, in the order they asked.
struct RematchOffer {
    std::vector<std::int32_t> accepted;
    bool operator==(const RematchOffer&) const = default;
};
// There will be no rematch: why (RematchDeclined, RematchLeft, Busy) and the
// seat it came from (-1 none).
struct RematchOff {
    Reason reason = Reason::None;
    std::int32_t seat = -1;
    bool operator==(const RematchOff&) const = default;
};

using ClientMessage = std::variant<Hello, JoinLobby, LeaveLobby, JoinRandomRoom, CreateRoom, JoinRoom, LeaveRoom,
                                   SetProperties, SetRoomFlags, RaiseEvent, TimeRequest, JoinOrCreateRoom, WatchPlayer,
                                   WatchRoom, Rematch>;
using RelayMessage = std::variant<Welcome, Refused, LobbyJoined, LobbyLeft, RoomListUpdate, Counts, JoinFailed,
                                  JoinedRoom, PlayerEntered, PlayerLeft, MasterChanged, PropertiesChanged,
                                  RoomFlagsChanged, Event, LeftRoom, TimeReply, Rejected, MatchSeats, MatchEnded, SeatAway, SeatBack,
                                  MatchLog, Watching, WatchKey, Redirect, RematchOffer, RematchOff>;

}  // namespace engine::room::wire
