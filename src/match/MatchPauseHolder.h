#pragma once

#include "platform/core/Component.h"

namespace crossrace {

class MatchPause;

// Put on a panel that covers the board: the match is held while the panel is
// shown (see MatchPause).
class MatchPauseHolder : public engine::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    MatchPause* _taken = nullptr;
};

}  // namespace crossrace
