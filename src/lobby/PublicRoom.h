#pragma once

#include "platform/room/RoomClient.h"
#include "state/Enumerations.h"

namespace crossrace {

// What a public room is found by: its mode, seats and stake, with the
// tournament and room number of this device's set-up.
engine::room::Table PublicRoomProperties(SelectedGameMode mode, int seats, double stake);

// The options of a public room with those properties, made when none matches.
engine::room::RoomOptions PublicRoomOptions(const engine::room::Table& properties, int seats);

// A full room takes nobody more: its master closes it and takes it off the
// lobby's list. Whether this device did (it is the master).
bool CloseFullRoom(engine::room::RoomClient& room);

}  // namespace crossrace
