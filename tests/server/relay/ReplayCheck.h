#pragma once

#include <string>
#include <vector>

#include "Referee.h"

namespace relay_test {

// What a device that verifies a match does with its events once the seed is
// revealed: replays them on its own rules core and checks that each roll is
// the one the seed gives (a computer's through its steering) and that the
// ranking is the one the relay sent. Empty when everything agrees, else the
// first disagreement.
std::string ReplayCheck(crossrace::rules::Mode mode, const std::vector<crossrace::relay::RefereeSeat>& seats,
                        const std::string& commitment, const std::vector<engine::room::wire::RelayMessage>& heard);

}  // namespace relay_test
