#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/AudioClip.h"

namespace engine {
class AudioSource;
class Object;
}  // namespace engine

namespace crossrace {

// The winner's moment on the ranking: a crown drops onto the first card with
// a bounce, sparks fly off it, and a fanfare plays once. Runs on the frame
// clock and asks for no frames of its own.
class WinnerCelebration : public engine::Component {
public:
    engine::Object* crown = nullptr;
    std::vector<engine::Object*> sparks;
    engine::AudioSource* audioSource = nullptr;
    engine::AudioClipRef clip;
    float seconds = 1.6f;

    // Celebrates on this card (its avatar's top edge carries the crown).
    void Play(engine::Object* winnerCard, engine::Vec2 crownAt);
    bool Playing() const { return _playing; }

protected:
    void Update() override;

private:
    double _start = 0;
    bool _playing = false;
    engine::Vec2 _crownAt;
};

}  // namespace crossrace
