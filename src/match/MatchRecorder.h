#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "match/MatchRecord.h"

namespace crossrace {

class OfflineGameplay;

// Writes the record of each match (see MatchRecord) as the match controller
// applies its actions. Until a folder or a file is opened nothing is written,
// so tests, pictures and replays leave the player's folder alone.
class MatchRecorder {
public:
    static constexpr int kKept = 50;

    // One new file per match in the folder; the oldest beyond kKept are removed.
    static void OpenFolder(const std::string& folder);
    // Every match into this one file (the last match wins).
    static void OpenFile(const std::string& path);
    // Records nothing from now on.
    static void Close();
    // Noted in the first line of the following records: the headless runner
    // played the local seats.
    static void SetAutopilot(bool value);
    // The file the current or last match went to, empty when none.
    static const std::string& LastFile();

    // Called by the match controller.
    static void Begin(const OfflineGameplay& game);
    // An action applied: the turn given to a user id, a roll of the seat
    // holding the turn, a pawn choice, a turn that ran out (seats in the
    // shared order).
    // Asked for every action of a match: the test whether a record is being
    // written is inline.
    static void AppliedTurn(const OfflineGameplay& game, const std::string& userId) {
        if (_writing) RecordTurn(game, userId);
    }
    static void AppliedDice(const OfflineGameplay& game, int value) {
        if (_writing) RecordDice(game, value);
    }
    static void AppliedPawn(const OfflineGameplay& game, int seat, int pawn, int value) {
        if (_writing) RecordPawn(game, seat, pawn, value);
    }
    static void AppliedTimeout(const OfflineGameplay& game, int seat);
    static void AppliedDeparture(const OfflineGameplay& game, int seat);
    // The seed the relay revealed at an online match's end, for the last line.
    static void RevealedSeed(const std::string& seedHex);
    static void End(const OfflineGameplay& game);

private:
    // Called only while writing.
    static void RecordTurn(const OfflineGameplay& game, const std::string& userId);
    static void RecordDice(const OfflineGameplay& game, int value);
    static void RecordPawn(const OfflineGameplay& game, int seat, int pawn, int value);
    static void CloseOut();
    static inline bool _writing = false;  // a record file is open
    static void Record(const OfflineGameplay& game, MatchRecord::Action& a);
    static void Write(const std::string& line);
    static std::string NextFile();
};

}  // namespace crossrace
