#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace crossrace {

// Tells on another seat's panel that its player lost the connection, with the
// time the relay still holds the seat counting down ("Ann lost the connection
// (0:53)"), and that the player is back.
class AwaySeatNotices : public engine::Component {
public:
    static constexpr double kBackSeconds = 2.5;

    // The text on the seat's panel now; empty when the seat is not away.
    std::string TextFor(int seat) const;

protected:
    void Awake() override;
    void Update() override;

private:
    void Away(int seat, double secondsLeft);
    void Back(int seat);
    std::map<int, double> until_;  // seat -> the relay's clock when its hold ends
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace
