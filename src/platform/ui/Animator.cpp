#include "platform/ui/Animator.h"

#include "platform/core/Time.h"
#include "platform/text/Hash.h"

namespace engine {

int Animator::StringToHash(std::string_view name) { return static_cast<int>(text::Fnv1a32(name)); }

void Animator::Update() {
    stateTime_ += Time::deltaTime;
    if (driver) driver(*this, Time::deltaTime);
}

}  // namespace engine
