#pragma once

#include "platform/core/Random.h"
#include "rules/Types.h"

namespace crossrace {

// The rules' draws from the game's one seeded source, in the order the rules
// ask for them, so a seeded match plays the same.
class EngineDraws final : public rules::Draws {
public:
    int Range(int minInclusive, int maxExclusive) override { return engine::Random::Range(minInclusive, maxExclusive); }
};

}  // namespace crossrace
