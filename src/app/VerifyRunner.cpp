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
    std::string error;
    auto rolls = DiceAudit::RollsOf(*record, error);
    if (!rolls) {
        std::printf("%s: the match does not replay by the rules, %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::string failure = DiceAudit::Check(record->commitment, record->diceSeed, *rolls);
    if (!failure.empty()) {
        std::printf("%s: the dice do not match the relay's seed: %s\n", file.c_str(), failure.c_str());
        return 1;
    }
    std::printf("%s: the seed is the one committed to, and all %zu rolls follow from it\n", file.c_str(),
                rolls->size());
    return 0;
}

}  // namespace crossrace::app
