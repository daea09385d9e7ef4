#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Object;
namespace room {
struct MatchSeating;
}
}  // namespace engine

namespace crossrace {

// A game started again while its online match runs: the menu signs in to the
// relay, says "Back to your match" while it does, and goes to the match when
// the relay puts this device back into it. A match the relay no longer holds
// is forgotten. The board marks the match as running and as over
// (OfflineGameplay::kRunningMatch).
class MatchReturn : public engine::Component {
public:
    engine::Object* notice = nullptr;  // "Back to your match"

protected:
    void Start() override;

private:
    void PutBack(const engine::room::MatchSeating& seats);
    void Forget();
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace
