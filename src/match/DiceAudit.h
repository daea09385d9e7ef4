#pragma once

#include <functional>
#include <string>
#include <vector>

namespace crossrace {

// The dice of a refereed match, checked against the seed the relay reveals
// at the end: the seed must hash to the commitment it announced with the
// seats, and every roll seen must be the one that seed gives. Nobody, the
// relay included, could pick a roll after the commitment was out.
class DiceAudit {
public:
    struct Roll {
        int seat = -1;  // in the shared order
        int value = 0;
        bool bot = false;
    };
    // A computer seat's roll n as the rules core steers it from the seed's
    // draws; absent when the position it was rolled in is not known.
    using BotRoll = std::function<int(std::size_t n, const std::string& seedHex)>;

    void SetCommitment(const std::string& commitment) { _commitment = commitment; }
    const std::string& Commitment() const { return _commitment; }
    void Saw(int seat, int value, bool bot) { _rolls.push_back({seat, value, bot}); }
    const std::vector<Roll>& Rolls() const { return _rolls; }

    // Empty when everything follows from the seed; otherwise what did not,
    // naming the roll that failed.
    std::string Check(const std::string& seedHex, const BotRoll& botRoll = nullptr) const;
    static std::string Check(const std::string& commitment, const std::string& seedHex,
                             const std::vector<Roll>& rolls, const BotRoll& botRoll);

private:
    std::string _commitment;
    std::vector<Roll> _rolls;
};

}  // namespace crossrace
