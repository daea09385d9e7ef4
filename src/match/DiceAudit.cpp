#include "match/DiceAudit.h"

#include "match/MatchRecord.h"
#include "platform/room/wire/FairDice.h"
#include "rules/Computer.h"
#include "state/Enumerations.h"
#include "turn/BoardModel.h"

namespace crossrace {

namespace wire = engine::room::wire;

namespace {
// The rules core's draws from one roll of the seed, as the relay feeds them.
class SeedDraws final : public rules::Draws {
public:
    SeedDraws(const wire::Seed& seed, std::uint64_t n) : stream_(seed, "roll", n) {}
    int Range(int lo, int hi) override { return stream_.Range(lo, hi); }

private:
    wire::SeedStream stream_;
};
}  // namespace

std::string DiceAudit::Check(const std::string& commitment, const std::string& seedHex,
                             const std::vector<Roll>& rolls) {
    auto seed = wire::SeedFromHex(seedHex);
    if (!seed) return "the revealed seed is not 64 hex digits";
    if (commitment.empty()) return "no commitment was announced with the seats";
    if (!wire::MatchesCommitment(*seed, commitment)) return "SHA-256 of the revealed seed is not the commitment";
    for (std::size_t n = 0; n < rolls.size(); ++n) {
        const Roll& r = rolls[n];
        int expected;
        if (r.position) {
            SeedDraws draws(*seed, n);
            expected = rules::SteeredRoll(*r.position, draws);
        } else {
            expected = wire::FairRoll(*seed, n);
        }
        if (expected != r.value)
            return "roll " + std::to_string(n + 1) + " (seat " + std::to_string(r.seat) + ") was " +
                   std::to_string(r.value) + ", the seed gives " + std::to_string(expected);
    }
    return {};
}

std::optional<std::vector<DiceAudit::Roll>> DiceAudit::RollsOf(const MatchRecord& record, std::string& error) {
    auto mode = SelectedGameModeFromString(record.mode);
    if (!mode) {
        error = "no such mode '" + record.mode + "'";
        return std::nullopt;
    }
    int seats = static_cast<int>(record.players.size());
    // The relay's core: seat 0 on the first arm, computer seats of Normal strength.
    rules::Match match(BoardModel::ModeOf(*mode), seats, 0);
    for (int s = 0; s < seats; ++s)
        if (record.players[static_cast<std::size_t>(s)].isBot) match.SetStrength(s, rules::Strength::Normal);
    std::vector<Roll> rolls;
    auto fail = [&](const MatchRecord::Action& a, const std::string& why) {
        error = "line " + std::to_string(a.line) + ": " + why;
        return std::nullopt;
    };
    for (const auto& a : record.actions) {
        switch (a.kind) {
            case MatchRecord::Action::Kind::Turn: {
                if (match.GetPhase() != rules::Phase::Waiting) break;  // only the first turn is given
                int seat = -1;
                for (int s = 0; s < seats; ++s)
                    if (record.players[static_cast<std::size_t>(s)].userId == a.turn) seat = s;
                if (!match.GiveFirstTurn(seat)) return fail(a, "a first turn the match cannot give");
                break;
            }
            case MatchRecord::Action::Kind::Dice: {
                bool bot = record.players[static_cast<std::size_t>(a.seat)].isBot;
                rolls.push_back({a.seat, a.value, bot ? std::optional<rules::Match>(match) : std::nullopt});
                if (match.ApplyRoll(a.value).result == rules::RollResult::Refused)
                    return fail(a, "a roll the match does not take");
                break;
            }
            case MatchRecord::Action::Kind::Pawn:
                if (!match.ApplyChoice(a.pawn).accepted)
                    return fail(a, "a pawn choice the rules refuse");
                break;
            case MatchRecord::Action::Kind::Timeout: match.ApplyMissedTurn(); break;
            case MatchRecord::Action::Kind::Left: match.Depart(a.seat); break;
            case MatchRecord::Action::Kind::Names: break;
        }
    }
    return rolls;
}

}  // namespace crossrace
