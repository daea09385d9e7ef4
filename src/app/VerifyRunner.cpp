#include <cstdio>

#include "app/ReplaySetup.h"
#include "app/Runners.h"
#include "match/DiceAudit.h"
#include "match/MatchRecord.h"

namespace crossrace::app {

int RunVerify(const Options& options) {
    const std::string& file = *options.verify;
    auto record = ReadRecordFile(file);
    if (!record) return 2;
    if (record->commitment.empty() || record->diceSeed.empty()) {
        std::fprintf(stderr, "crossrace: %s holds no relay's dice: not an online match's record, or one that did not end\n",
                     file.c_str());
        return 2;
    }
    std::vector<DiceAudit::Roll> rolls;
    int computer = 0;
    for (const auto& a : record->actions) {
        if (a.kind != MatchRecord::Action::Kind::Dice) continue;
        bool bot = record->players[static_cast<std::size_t>(a.seat)].isBot;
        computer += bot;
        rolls.push_back({a.seat, a.value, bot});
    }
    std::string failure = DiceAudit::Check(record->commitment, record->diceSeed, rolls, nullptr);
    if (!failure.empty()) {
        std::printf("%s: the dice do not match the relay's seed: %s\n", file.c_str(), failure.c_str());
        return 1;
    }
    std::printf("%s: the seed is the one committed to, and the %zu rolls of people follow from it", file.c_str(),
                rolls.size() - static_cast<std::size_t>(computer));
    if (computer > 0) std::printf(" (%d computer rolls are not checked)", computer);
    std::printf("\n");
    return 0;
}

}  // namespace crossrace::app
