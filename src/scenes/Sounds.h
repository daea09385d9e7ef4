#pragma once

#include "platform/ui/AudioClip.h"

namespace crossrace::scenes {

// The game's sounds, synthesised once on first use.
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
