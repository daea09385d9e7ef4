#pragma once

#include "match/MatchRecord.h"

namespace engine {
class Engine;
}

namespace crossrace {
class MatchReplay;
}

namespace crossrace::app {

// Builds the recorded match on this device as the recording device had it (its
// player, the seat list, the mode and settings, the seed) and puts a replay on
// the board scene that plays every seat from the record. The start scene must
// have been loaded. Nothing of the replay is recorded.
MatchReplay* StartReplay(engine::Engine& engine, const MatchRecord& record);

}  // namespace crossrace::app
