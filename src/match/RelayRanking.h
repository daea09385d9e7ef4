#pragma once

#include <string>
#include <vector>

#include "platform/room/RoomTypes.h"

namespace crossrace {

class OfflineGameplay;
class OfflinePlayerController;

// The relay's ranking of an online match on this board: the seats it names,
// its points on their panels, and the line the log gets when this device
// counted otherwise.
class RelayRanking {
public:
    // The seats in the relay's order; a seat it cannot name is logged and left out.
    static std::vector<OfflinePlayerController*> Seats(const OfflineGameplay& game, const engine::room::MatchEnd& end);
    // "[userId points, ...]": the relay's points by seat when given, else the panels'.
    static std::string Text(const OfflineGameplay& game, const std::vector<OfflinePlayerController*>& ranking,
                            const std::vector<int>* points);
    // Logs the disagreement of this device's own ranking with the relay's,
    // then puts the relay's points on the panels.
    static void Compare(const OfflineGameplay& game, const std::vector<OfflinePlayerController*>& mine,
                        const std::vector<OfflinePlayerController*>& relays, const engine::room::MatchEnd& end);
};

}  // namespace crossrace
