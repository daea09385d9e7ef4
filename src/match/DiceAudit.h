#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/Match.h"

namespace crossrace {

struct MatchRecord;

// The dice of a refereed match, checked against the seed the relay reveals
// at the end: the seed must hash to the commitment it announced with the
// seats, and every roll seen must be the one that seed gives (a computer
// seat's roll as the rules core steers it from the seed's draws, in the
// position it was rolled in). Nobody, the relay included, could pick a roll
// after the commitment was out.
class DiceAudit {
public:
    struct Roll {
        int seat = -1;  // in the shared order
        int value = 0;
        // A computer seat's roll: the match as it stood before the roll.
        std::optional<rules::Match> position;
    };

    void SetCommitment(const std::string& commitment) { _commitment = commitment; }
    const std::string& Commitment() const { return _commitment; }
    void Saw(int seat, int value, std::optional<rules::Match> position = std::nullopt) {
        _rolls.push_back({seat, value, std::move(position)});
    }

    // Empty when everything follows from the seed; otherwise what did not,
    // naming the roll that failed.
    std::string Check(const std::string& seedHex) const { return Check(_commitment, seedHex, _rolls); }
    static std::string Check(const std::string& commitment, const std::string& seedHex, const std::vector<Roll>& rolls);

    // The rolls of a match's record, computer rolls with the positions a
    // replay of its actions through the rules core gives; nullopt (and why)
    // when the actions do not replay.
    static std::optional<std::vector<Roll>> RollsOf(const MatchRecord& record, std::string& error);

private:
    std::string _commitment;
    std::vector<Roll> _rolls;
};

}  // namespace crossrace
