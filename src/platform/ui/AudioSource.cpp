/*
 * Hands each request to the engine's audio driver with this component as the source, and does
 * nothing while it has no object.
 */
#include "platform/ui/AudioSource.h"

#include "platform/backend/AudioDriver.h"
#include "platform/core/Engine.h"

namespace engine {

void AudioSource::Play() {
    // A muted source still starts its clip, at volume 0.
    if (clip && gameObject()) gameObject()->engine().audio().Play(this, clip, loop, mute ? 0 : volume);
}

void AudioSource::Stop() {
    if (gameObject()) gameObject()->engine().audio().Stop(this);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot) {
    if (oneShot && gameObject()) gameObject()->engine().audio().PlayOneShot(this, oneShot, mute ? 0 : volume);
}

bool AudioSource::isPlaying() const { return gameObject() && gameObject()->engine().audio().IsPlaying(this); }

}  // namespace engine
