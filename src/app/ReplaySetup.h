#pragma once

#include <optional>
#include <string>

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

// The replay under way; a new one from the start when the viewer pressed the
// ranking's Play again (which opens the board anew); null once the viewer left
// the board.
MatchReplay* ReplayUnderWay(engine::Engine& engine, const MatchRecord& record);

// Reads a record file, the game's or the relay's; on failure says why on stderr.
std::optional<MatchRecord> ReadRecordFile(const std::string& file);
// Says on stderr why a replay stopped; the exit status (1 then, else 0).
int ReportReplay(const MatchReplay& replay, const std::string& file);

}  // namespace crossrace::app
