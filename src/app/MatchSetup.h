#pragma once

#include <string>

#include "state/BotStrength.h"
#include "state/Enumerations.h"

namespace engine {
class Engine;
}

namespace crossrace::app {

struct MatchSetup {
    SelectedGameMode mode = SelectedGameMode::Offline;
    int seats = 4;
    bool bots = true;             // computer opponents, or friends on this device
    BotStrength strength = BotStrength::Normal;
    std::string localName = "You";
    std::string localId = "you";
};

// Starts a match on this device the way the offline set-up does: the local
// player's identity, the seat list in TempGameManager (the local player first,
// then "_Bot" or "_Player" seats with distinct numbers; friends are named
// "Player 2", "Player 3", ...), the room service in
// offline mode (with a room of its own for modes other than Offline), and the
// board scene loaded at once. The start scene must have been loaded.
void StartLocalMatch(engine::Engine& engine, const MatchSetup& setup);

// Whom the headless runner says the match is played against: "the computer"
// (named by its strength when it is not Normal) or "friends".
const char* OpponentsText(bool bots, BotStrength strength);

}  // namespace crossrace::app
