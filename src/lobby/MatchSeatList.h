#pragma once

#include <vector>

#include "platform/room/RoomTypes.h"
#include "state/NumberOfPlayersAndIsBot.h"

namespace crossrace {

// The board's seat list of an online match, from the seats the relay fixed
// (never from this device's view of the room, which may still hold a player
// who left as the room closed). Computer seats get an avatar drawn here.
std::vector<NumberOfPlayersAndIsBot> SeatListFrom(const engine::room::MatchSeating& seats);

}  // namespace crossrace
