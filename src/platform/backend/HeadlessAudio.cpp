/*
 * Records each play request as a row in played_ and keeps a separate list of the sources that are
 * looping, which is what IsPlaying answers from.
 */
#include <algorithm>

#include "platform/backend/AudioDriver.h"
#include "platform/ui/AudioSource.h"

namespace engine {

std::string_view HeadlessAudio::Name(const AudioClipRef& clip) {
    // A walk plays its step clip again and again.
    if (last_ < known_.size() && known_[last_].clip == clip) return known_[last_].name;
    // The search leaves last_ at the match, or at known_.size() for a new clip, which is the index
    // the entry added below takes.
    for (last_ = 0; last_ < known_.size(); ++last_)
        if (known_[last_].clip == clip) return known_[last_].name;
    return known_.emplace_back(Known{clip, names_.emplace_back(clip->name)}).name;
}

void HeadlessAudio::Play(const AudioSource* source, const AudioClipRef& clip, bool loop, float) {
    played_.push_back(Played{source, Name(clip), false, loop});
    // Erased first, so a source is listed at most once and a play without loop ends its earlier
    // loop.
    std::erase(looping_, source);
    if (loop) looping_.push_back(source);
}

void HeadlessAudio::PlayOneShot(const AudioSource* source, const AudioClipRef& clip, float) {
    played_.push_back(Played{source, Name(clip), true, false});
}

void HeadlessAudio::Stop(const AudioSource* source) { std::erase(looping_, source); }

bool HeadlessAudio::IsPlaying(const AudioSource* source) const {
    return std::find(looping_.begin(), looping_.end(), source) != looping_.end();
}

void HeadlessAudio::Forget(const Component* source) {
    if (looping_.empty()) return;
    std::erase_if(looping_, [&](const AudioSource* s) { return static_cast<const Component*>(s) == source; });
}

}  // namespace engine
