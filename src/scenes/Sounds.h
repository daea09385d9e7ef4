#pragma once

#include "platform/ui/AudioClip.h"

namespace crossrace::scenes {

// The game's sounds: each clip is made once, on first use, and its samples
// are synthesised when something first plays or measures it.
enum class SoundId {
    DiceRoll,
    PawnStep,
    PawnClick,
    PawnKicked,
    ReachedHome,
    MyTurn,
    OpponentTurn,
    ButtonClick,
    Music,
    TimerTick,
    Celebration,
};

engine::AudioClipRef Sound(SoundId id);

}  // namespace crossrace::scenes
