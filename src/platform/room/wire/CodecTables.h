#pragma once

#include <cstdint>

#include "platform/room/wire/Codec.h"

// The code and field count of every message, which the packer and the reader
// must agree on; only the codec's sources include it.
namespace engine::room::wire::detail {

// Field counts after the code, per message.
template <class T> constexpr std::uint32_t kFields = 0;
template <> constexpr std::uint32_t kFields<Hello> = 2;
template <> constexpr std::uint32_t kFields<JoinRandomRoom> = 2;
template <> constexpr std::uint32_t kFields<CreateRoom> = 2;
template <> constexpr std::uint32_t kFields<JoinRoom> = 1;
template <> constexpr std::uint32_t kFields<LeaveRoom> = 1;
template <> constexpr std::uint32_t kFields<SetProperties> = 1;
template <> constexpr std::uint32_t kFields<SetRoomFlags> = 2;
template <> constexpr std::uint32_t kFields<RaiseEvent> = 2;
template <> constexpr std::uint32_t kFields<TimeRequest> = 1;
template <> constexpr std::uint32_t kFields<JoinOrCreateRoom> = 2;
template <> constexpr std::uint32_t kFields<Welcome> = 5;
template <> constexpr std::uint32_t kFields<Refused> = 2;
template <> constexpr std::uint32_t kFields<RoomListUpdate> = 1;
template <> constexpr std::uint32_t kFields<Counts> = 2;
template <> constexpr std::uint32_t kFields<JoinFailed> = 3;
template <> constexpr std::uint32_t kFields<JoinedRoom> = 1;
template <> constexpr std::uint32_t kFields<PlayerEntered> = 1;
template <> constexpr std::uint32_t kFields<PlayerLeft> = 1;
template <> constexpr std::uint32_t kFields<MasterChanged> = 1;
template <> constexpr std::uint32_t kFields<PropertiesChanged> = 2;
template <> constexpr std::uint32_t kFields<RoomFlagsChanged> = 2;
template <> constexpr std::uint32_t kFields<Event> = 3;
template <> constexpr std::uint32_t kFields<TimeReply> = 2;
template <> constexpr std::uint32_t kFields<Rejected> = 3;
template <> constexpr std::uint32_t kFields<MatchSeats> = 5;
template <> constexpr std::uint32_t kFields<MatchEnded> = 3;
template <> constexpr std::uint32_t kFields<SeatAway> = 2;
template <> constexpr std::uint32_t kFields<SeatBack> = 1;
template <> constexpr std::uint32_t kFields<MatchLog> = 1;
template <> constexpr std::uint32_t kFields<WatchPlayer> = 2;
template <> constexpr std::uint32_t kFields<WatchRoom> = 1;
template <> constexpr std::uint32_t kFields<Watching> = 2;
template <> constexpr std::uint32_t kFields<WatchKey> = 1;
template <> constexpr std::uint32_t kFields<Redirect> = 4;
template <> constexpr std::uint32_t kFields<Rematch> = 1;
template <> constexpr std::uint32_t kFields<RematchOffer> = 1;
template <> constexpr std::uint32_t kFields<RematchOff> = 2;

template <class T> constexpr Code kCode = Code::Hello;
template <> constexpr Code kCode<JoinLobby> = Code::JoinLobby;
template <> constexpr Code kCode<LeaveLobby> = Code::LeaveLobby;
template <> constexpr Code kCode<JoinRandomRoom> = Code::JoinRandomRoom;
template <> constexpr Code kCode<CreateRoom> = Code::CreateRoom;
template <> constexpr Code kCode<JoinRoom> = Code::JoinRoom;
template <> constexpr Code kCode<LeaveRoom> = Code::LeaveRoom;
template <> constexpr Code kCode<SetProperties> = Code::SetProperties;
template <> constexpr Code kCode<SetRoomFlags> = Code::SetRoomFlags;
template <> constexpr Code kCode<RaiseEvent> = Code::RaiseEvent;
template <> constexpr Code kCode<TimeRequest> = Code::TimeRequest;
template <> constexpr Code kCode<JoinOrCreateRoom> = Code::JoinOrCreateRoom;
template <> constexpr Code kCode<Welcome> = Code::Welcome;
template <> constexpr Code kCode<Refused> = Code::Refused;
template <> constexpr Code kCode<LobbyJoined> = Code::LobbyJoined;
template <> constexpr Code kCode<LobbyLeft> = Code::LobbyLeft;
template <> constexpr Code kCode<RoomListUpdate> = Code::RoomListUpdate;
template <> constexpr Code kCode<Counts> = Code::Counts;
template <> constexpr Code kCode<JoinFailed> = Code::JoinFailed;
template <> constexpr Code kCode<JoinedRoom> = Code::JoinedRoom;
template <> constexpr Code kCode<PlayerEntered> = Code::PlayerEntered;
template <> constexpr Code kCode<PlayerLeft> = Code::PlayerLeft;
template <> constexpr Code kCode<MasterChanged> = Code::MasterChanged;
template <> constexpr Code kCode<PropertiesChanged> = Code::PropertiesChanged;
template <> constexpr Code kCode<RoomFlagsChanged> = Code::RoomFlagsChanged;
template <> constexpr Code kCode<Event> = Code::Event;
template <> constexpr Code kCode<LeftRoom> = Code::LeftRoom;
template <> constexpr Code kCode<TimeReply> = Code::TimeReply;
template <> constexpr Code kCode<Rejected> = Code::Rejected;
template <> constexpr Code kCode<MatchSeats> = Code::MatchSeats;
template <> constexpr Code kCode<MatchEnded> = Code::MatchEnded;
template <> constexpr Code kCode<SeatAway> = Code::SeatAway;
template <> constexpr Code kCode<SeatBack> = Code::SeatBack;
template <> constexpr Code kCode<MatchLog> = Code::MatchLog;
template <> constexpr Code kCode<WatchPlayer> = Code::WatchPlayer;
template <> constexpr Code kCode<WatchRoom> = Code::WatchRoom;
template <> constexpr Code kCode<Watching> = Code::Watching;
template <> constexpr Code kCode<WatchKey> = Code::WatchKey;
template <> constexpr Code kCode<Redirect> = Code::Redirect;
template <> constexpr Code kCode<Rematch> = Code::Rematch;
template <> constexpr Code kCode<RematchOffer> = Code::RematchOffer;
template <> constexpr Code kCode<RematchOff> = Code::RematchOff;

}  // namespace engine::room::wire::detail
