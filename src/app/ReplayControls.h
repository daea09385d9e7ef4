#pragma once

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {
class MatchReplay;
}

namespace crossrace::app {

// The window's controls of a replay: pause, one step (the next recorded action
// and what follows from it, up to the one after), and the speed 1x, 4x or 16x;
// as small buttons above the board and as keys (Space pauses, Right steps,
// Up and Down or 1, 2, 3 set the speed). It tells the window loop how much
// game time each real frame plays.
class ReplayControls : public engine::Component {
public:
    static inline ReplayControls* instance = nullptr;

    MatchReplay* replay = nullptr;

    // The game time to play in a real frame of `realSeconds`.
    double GameTime(double realSeconds);

    void TogglePause();
    void Step();
    void SetSpeed(int index);  // 0: 1x, 1: 4x, 2: 16x
    bool paused() const { return paused_; }
    int speed() const { return kSpeeds[speed_]; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static constexpr int kSpeeds[3] = {1, 4, 16};
    void Refresh();

    bool paused_ = false;
    int speed_ = 0;
    // While stepping: the count of applied lines at which to stop, and then
    // the game time to stop at.
    long stepUntilApplied_ = -1;
    double stepUntilTime_ = -1;
    engine::Text* status_ = nullptr;
    engine::Text* why_ = nullptr;  // what stopped the replay
    engine::Text* pauseLabel_ = nullptr;
    engine::Text* speedLabels_[3] = {};
};

}  // namespace crossrace::app
