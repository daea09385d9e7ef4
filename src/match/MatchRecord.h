#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/NumberOfPlayersAndIsBot.h"

namespace crossrace {

// What decided one match, as JSON lines: a first line with the seats and the
// settings, then one line per action in the order the match controller
// applied it (first turn, dice value, pawn choice, timed-out turn, and the
// computer players' display names once they are drawn, a player who left an
// online match), each with its time in
// seconds since the board scene started, and a last line with the ranking.
struct MatchRecord {
    struct Action {
        enum class Kind { Turn, Names, Dice, Pawn, Timeout, Left };
        Kind kind = Kind::Dice;
        double t = 0;
        int seat = -1;   // position in the shared order
        int value = 0;   // dice value or cells to move
        int pawn = -1;
        std::string turn;                // user id
        std::vector<std::string> names;  // display names in the shared order
        int line = 0;                    // line of the file, 1 first
        std::string text;                // the line as written
    };
    struct Placed {
        std::string userId, name;
        int points = 0;
    };

    std::string mode;  // member name of SelectedGameMode
    int seats = 0;
    std::uint64_t seed = 0;
    std::string me, myName;  // the recording device's player
    bool master = true;
    bool privateRoom = false;
    std::string strength = "normal";
    int turnSeconds = 15;  // the turn timer chosen for the match; 0 for none
    bool autopilot = false;  // the headless runner played the local seats
    // An online match's dice: the relay's commitment, announced with the
    // seats, and the seed it revealed at the end (lowercase hex each).
    std::string commitment;
    std::string diceSeed;
    std::vector<NumberOfPlayersAndIsBot> players;
    std::vector<Action> actions;
    std::optional<std::vector<Placed>> ranking;  // absent when the match did not end

    static std::string HeaderLine(const MatchRecord& record);
    static std::string ActionLine(const Action& action);
    static std::string RankingLine(double t, const std::vector<Placed>& ranking, const std::string& diceSeed = "");
    // Reads a record; on a line that is not part of one, nullopt and the reason
    // (with the line number) in `error`.
    static std::optional<MatchRecord> Parse(const std::string& text, std::string& error);
};

}  // namespace crossrace
