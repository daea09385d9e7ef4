#pragma once

#include <cstddef>
#include <cstdint>

// Every limit on what the room relay accepts, shared by the relay (which
// enforces them) and the client (which keeps inside them and reads the
// relay's frames with the same bounds).
namespace engine::room::wire {

/// Protocol number a client sends in Hello; a relay speaks exactly one.
constexpr std::int32_t kProtocolVersion = 4;

/// A client frame: the biggest honest one is an event with a chat line or a
/// room creation with its properties, well under 2 KiB.
constexpr std::size_t kMaxClientFrameBytes = 4 * 1024;
/// A relay frame: a room state with full properties and 16 players, or a
/// chunk of the room list; the relay splits lists to stay under it.
constexpr std::size_t kMaxRelayFrameBytes = 64 * 1024;

/// Entries of one table (event content, property changes, expected
/// properties): the game's largest table has five.
constexpr std::size_t kMaxTableEntries = 32;
/// Properties a room holds in all, and their encoded size, so a room state
/// always fits a relay frame.
constexpr std::size_t kMaxRoomProperties = 32;
constexpr std::size_t kMaxRoomPropertyBytes = 8 * 1024;
/// A table key ("SelectedMode", "tournament_id").
constexpr std::size_t kMaxKeyBytes = 32;
/// A text value: a chat line, an id, a formatted stake.
constexpr std::size_t kMaxTextBytes = 512;
/// A bearer token as crossrace-web makes them, with room to spare.
constexpr std::size_t kMaxTokenBytes = 1024;
/// A room name: a six-digit code, or the relay's own unique names.
constexpr std::size_t kMaxRoomNameBytes = 64;
/// A host name or address a Redirect sends a client to.
constexpr std::size_t kMaxHostBytes = 253;
/// A message text from the relay (join failures, refusals).
constexpr std::size_t kMaxMessageBytes = 256;
/// A player id (8-32) or a display name (16 characters, up to 64 bytes).
constexpr std::size_t kMaxIdBytes = 64;
/// Lobby-listed property keys of one room: the public rooms list five.
constexpr std::size_t kMaxLobbyKeys = 8;
/// Players of one room: matches have four seats; the rest is headroom.
constexpr std::int32_t kMaxPlayersPerRoom = 16;
/// Room entries in one room list frame (also kept under kMaxRelayFrameBytes).
constexpr std::size_t kMaxRoomListChunk = 64;
/// Nesting of any frame: [code, [entry, {properties}]] is three deep.
constexpr std::size_t kMaxDepth = 4;
/// Fields of any message array.
constexpr std::size_t kMaxFields = 16;

/// Messages a client may send per second, and the burst it may save up: a
/// match sends a few per second, a lobby a few more around a join.
constexpr double kMessagesPerSecond = 30;
constexpr double kMessageBurst = 60;
/// Strikes: each dropped over-rate message costs 1, each malformed frame
/// costs kMalformedStrike; a client whose strikes pass kStrikeLimit is
/// disconnected. Strikes fade at kStrikeFadePerSecond, so an honest client
/// that once bursts too much is not punished for ever.
constexpr double kStrikeLimit = 60;
constexpr double kMalformedStrike = 25;
constexpr double kStrikeFadePerSecond = 2;

/// A match event the referee refuses (a roll out of turn, a forbidden move)
/// costs this much: a client that keeps trying is disconnected.
constexpr double kRefusedStrike = kMalformedStrike / 5;

/// Room creations per account (not per connection): a burst of this many,
/// then one per 60 / kRoomCreationsPerMinute seconds; a search creates at
/// most one room.
constexpr double kRoomCreationsPerMinute = 10;
/// Rooms on one relay: 20,000 players in rooms of four make 5,000.
constexpr std::size_t kMaxRooms = 100000;

/// ENet hosts: peers per host (ENet's own ceiling is 4,095, and each service
/// call walks all of them, so a relay serves several hosts), peers one
/// address may hold on a host, and the buffer a peer may fill with packets
/// that are not delivered yet. A campus or a carrier's NAT puts thousands of
/// players behind one address, so the address cap only keeps one address
/// from taking a host whole (loopback relays take every peer from
/// 127.0.0.1); the limits per account do the rest.
constexpr std::size_t kMaxPeersPerHost = 4000;
constexpr std::size_t kMaxPeersPerAddress = 2000;
constexpr std::size_t kMaxWaitingBytesPerPeer = 16 * kMaxClientFrameBytes;
/// ENet events handled per host in one update, so one busy host cannot keep
/// the loop from the others and from its deadlines.
constexpr std::size_t kMaxEventsPerHostPerUpdate = 4096;

/// A refereed match: seats, the seed's size and texts, a seat's turn.
constexpr std::size_t kMaxMatchSeats = 4;
constexpr std::size_t kSeedBytes = 32;
constexpr std::size_t kSeedHexBytes = 2 * kSeedBytes;
constexpr std::size_t kMaxModeBytes = 32;
constexpr double kTurnSeconds = 15;
/// From MatchSeats to the first turn: the board scene's load and its wait.
constexpr double kMatchStartDelaySeconds = 6;

/// Game seconds a seated player whose connection dropped keeps its seat.
constexpr double kRejoinGraceSeconds = 60;
/// Events in one MatchLog frame: at about 40 bytes each, far under a relay frame.
constexpr std::size_t kMaxMatchLogChunk = 256;
/// Events a room's log holds (in memory and on disk): a long four-seat match
/// has a few thousand. A room past it is played on but no longer held.
constexpr std::size_t kMaxMatchLogEvents = 50000;

/// People watching one room, who hold no seat: beyond it a watcher is refused.
constexpr std::size_t kMaxWatchersPerRoom = 16;
/// A room's watch key: 16 random bytes in hex.
constexpr std::size_t kWatchKeyBytes = 32;

/// Seconds a new connection has to send Hello.
constexpr double kHelloTimeoutSeconds = 5;
/// Seconds between room list pushes to the lobby, and count pushes.
constexpr double kRoomListIntervalSeconds = 0.1;
constexpr double kCountsIntervalSeconds = 2;

}  // namespace engine::room::wire
