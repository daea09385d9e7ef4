#pragma once

#include "platform/core/Component.h"
#include "platform/ui/AudioClip.h"

namespace engine {

// Plays clips through the engine's audio driver.
class AudioSource : public Cloneable<AudioSource> {
public:
    AudioClipRef clip;
    bool loop = false;
    float volume = 1;
    bool mute = false;

    void Play();
    void Stop();
    void PlayOneShot(const AudioClipRef& oneShot);
    bool isPlaying() const;
};

}  // namespace engine
