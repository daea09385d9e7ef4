#pragma once

#include <vector>

#include "platform/room/RoomTypes.h"
#include "state/NumberOfPlayersAndIsBot.h"

namespace engine {
class Engine;
}

namespace crossrace {

// The board's seat list of an online match, from the seats the relay fixed
// (never from this device's view of the room, which may still hold a player
// who left as the room closed). Computer seats get an avatar drawn here.
std::vector<NumberOfPlayersAndIsBot> SeatListFrom(const engine::room::MatchSeating& seats);

// Sets the match up from the relay's seats and the room's stake, and loads
// its board: for a match this device joins after it began (put back, or
// watched), where the lobby's own set-up never ran.
void LoadBoardOfRunningMatch(engine::Engine& engine, const engine::room::MatchSeating& seats);

}  // namespace crossrace
