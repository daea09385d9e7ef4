#include "match/DiceAudit.h"

#include "platform/room/wire/FairDice.h"

namespace crossrace {

namespace wire = engine::room::wire;

std::string DiceAudit::Check(const std::string& seedHex, const BotRoll& botRoll) const {
    return Check(_commitment, seedHex, _rolls, botRoll);
}

std::string DiceAudit::Check(const std::string& commitment, const std::string& seedHex,
                             const std::vector<Roll>& rolls, const BotRoll& botRoll) {
    auto seed = wire::SeedFromHex(seedHex);
    if (!seed) return "the revealed seed is not 64 hex digits";
    if (commitment.empty()) return "no commitment was announced with the seats";
    if (!wire::MatchesCommitment(*seed, commitment)) return "SHA-256 of the revealed seed is not the commitment";
    for (std::size_t n = 0; n < rolls.size(); ++n) {
        const Roll& r = rolls[n];
        int expected;
        if (!r.bot) {
            expected = wire::FairRoll(*seed, n);
        } else if (botRoll) {
            expected = botRoll(n, seedHex);
        } else {
            continue;
        }
        if (expected != r.value)
            return "roll " + std::to_string(n + 1) + " (seat " + std::to_string(r.seat) + ") was " +
                   std::to_string(r.value) + ", the seed gives " + std::to_string(expected);
    }
    return {};
}

}  // namespace crossrace
