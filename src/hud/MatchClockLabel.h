#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// Shows what is left of the match clock as minutes and seconds.
class MatchClockLabel : public engine::Component {
public:
    engine::Text* label = nullptr;

    static std::string Format(double secondsLeft);

protected:
    void Update() override;

private:
    int shown_ = -1;
};

}  // namespace crossrace
