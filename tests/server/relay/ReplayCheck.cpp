#include "ReplayCheck.h"

#include "rules/Computer.h"

namespace relay_test {

namespace wire = engine::room::wire;
namespace rules = crossrace::rules;
using engine::room::GetInt;
using engine::room::GetText;

namespace {

class Draws final : public rules::Draws {
public:
    Draws(const wire::Seed& seed, std::string_view stream, std::uint64_t n) : s_(seed, stream, n) {}
    int Range(int lo, int hi) override { return s_.Range(lo, hi); }

private:
    wire::SeedStream s_;
};

}  // namespace

std::string ReplayCheck(rules::Mode mode, const std::vector<crossrace::relay::RefereeSeat>& seats,
                        const std::string& commitment, const std::vector<wire::RelayMessage>& heard) {
    const wire::MatchEnded* ended = nullptr;
    for (auto& m : heard)
        if (auto* e = std::get_if<wire::MatchEnded>(&m)) ended = e;
    if (!ended) return "no MatchEnded";
    auto seed = wire::SeedFromHex(ended->seed);
    if (!seed) return "the revealed seed is not 32 bytes of hex";
    if (!wire::MatchesCommitment(*seed, commitment)) return "the revealed seed does not match the commitment";

    rules::Match match(mode, static_cast<int>(seats.size()));
    for (std::size_t s = 0; s < seats.size(); ++s)
        if (seats[s].bot) match.SetStrength(static_cast<int>(s), rules::Strength::Normal);
    std::uint64_t rolls = 0;
    for (auto& m : heard) {
        auto* e = std::get_if<wire::Event>(&m);
        if (!e || !e->content) continue;
        const auto& c = *e->content;
        if (e->code == 22) {
            for (std::size_t s = 0; s < seats.size(); ++s)
                if (seats[s].userId == GetText(c, "turn")) match.GiveFirstTurn(static_cast<int>(s));
        } else if (e->code == 24) {
            int seat = match.Turn();
            Draws draws(*seed, "roll", rolls);
            int expected = seats[static_cast<std::size_t>(seat)].bot ? rules::SteeredRoll(match, draws)
                                                                     : wire::FairRoll(*seed, rolls);
            int value = GetInt(c, "DiceValue").value_or(0);
            if (value != expected)
                return "roll " + std::to_string(rolls) + " was " + std::to_string(value) + ", the seed gives " +
                       std::to_string(expected);
            ++rolls;
            match.ApplyRoll(value);
        } else if (e->code == 23) {
            if (!match.ApplyChoice(GetInt(c, "ClickedPawn").value_or(-1)).accepted) return "a choice the rules refuse";
        } else if (e->code == 25) {
            if (!match.ApplyMissedTurn().accepted) return "a missed turn the rules refuse";
        }
    }
    auto ranking = match.GetRanking();
    std::vector<std::int32_t> mine(ranking.seat.begin(), ranking.seat.begin() + ranking.count);
    if (mine != ended->ranking) return "the replayed ranking differs";
    return "";
}

}  // namespace relay_test
