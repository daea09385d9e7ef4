#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// The match clock as minutes and seconds: what is left of it in Terminate,
// the time played in the other modes.
class MatchClockLabel : public engine::Component {
public:
    engine::Text* label = nullptr;
    // Only Terminate ends on the clock; elsewhere a countdown would run out
    // and end nothing, so the label counts the time played instead.
    bool countsDown = false;

    static std::string Format(int seconds);

protected:
    void Update() override;

private:
    void Show(int seconds);
    int shown_ = -1;
};

}  // namespace crossrace
