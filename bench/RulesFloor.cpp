#include "RulesFloor.h"

#include <algorithm>
#include <string>

#include "platform/core/Random.h"
#include "rules/Computer.h"
#include "rules/Match.h"

namespace bench_floor {

namespace {
using engine::Random;
namespace rules = crossrace::rules;

constexpr int kBotNames = 24;  // the bot catalogue's names and pictures
constexpr int kBotPictures = 8;

struct EngineDraws final : rules::Draws {
    int Range(int minInclusive, int maxExclusive) override { return Random::Range(minInclusive, maxExclusive); }
};
}  // namespace

Result PlayFourBots(std::uint64_t seed) {
    Random::InitState(seed);
    // The shared order is by user id; the local player sits at the first
    // screen position and has the first turn.
    std::array<std::string, 4> ids{"you"};
    for (std::size_t s = 1; s < 4; ++s) {
        std::string id;
        do id = "_Bot" + std::to_string(Random::Range(1, 1999));
        while (std::find(ids.begin(), ids.begin() + static_cast<long>(s), id) != ids.begin() + static_cast<long>(s));
        ids[s] = id;
    }
    std::array<std::string, 4> order = ids;
    std::stable_sort(order.begin(), order.end());
    int you = static_cast<int>(std::find(order.begin(), order.end(), "you") - order.begin());

    // The first turn is given (the computer player draws its pause before it
    // rolls), then each seat's panel draws the computer player's name and picture.
    Random::Range(0.5f, 2.0f);
    std::array<int, 4> names{-1, -1, -1, -1};
    for (std::size_t s = 0; s < 4; ++s) {
        int name = -1;
        for (int tries = 0; tries < 16; ++tries) {
            name = Random::Range(0, kBotNames);
            if (std::find(names.begin(), names.end(), name) == names.end()) break;
        }
        names[s] = name;
        Random::Range(0, kBotPictures);
    }

    rules::Match match(rules::Mode::Offline, 4, you);
    for (int s = 0; s < 4; ++s) match.SetStrength(s, rules::Strength::Normal);
    match.GiveFirstTurn(you);
    EngineDraws draws;
    Result r;
    while (match.GetPhase() != rules::Phase::Over) {
        if (r.rolls > 0) Random::Range(0.5f, 2.0f);  // the computer player's pause before it rolls
        ++r.rolls;
        auto roll = match.ApplyRoll(rules::SteeredRoll(match, draws));
        if (roll.result == rules::RollResult::Choose) match.ApplyChoice(rules::NormalChoice(match, draws));
    }
    for (int p = 0; p < 4; ++p)
        r.score[static_cast<std::size_t>(p)] = match.GetSeat(match.GetBoard().SeatAt(p)).points;
    return r;
}

}  // namespace bench_floor
