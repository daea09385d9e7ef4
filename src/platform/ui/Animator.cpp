/*
 * Advances the state clock before calling the driver, so the driver reads a stateTime that already
 * includes this frame's delta.
 */
#include "platform/ui/Animator.h"

#include "platform/core/Time.h"

namespace engine {

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and machines.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::Update() {
    stateTime_ += Time::deltaTime;
    if (driver) driver(*this, Time::deltaTime);
}

}  // namespace engine
