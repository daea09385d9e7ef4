#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/AudioClip.h"

namespace engine {

class AudioSource;
class Component;

// Where audio sources send their sound.
class AudioDriver {
public:
    virtual ~AudioDriver() = default;
    // Replaces what the source plays.
    virtual void Play(const AudioSource* source, const AudioClipRef& clip, bool loop, float volume) = 0;
    // Plays over whatever the source plays.
    virtual void PlayOneShot(const AudioSource* source, const AudioClipRef& clip, float volume) = 0;
    virtual void Stop(const AudioSource* source) = 0;
    virtual bool IsPlaying(const AudioSource* source) const = 0;
    // The source is gone.
    virtual void Forget(const Component* source) = 0;
};

// Plays nothing; remembers what was asked, for tests and headless runs.
class HeadlessAudio final : public AudioDriver {
public:
    struct Played {
        const AudioSource* source;
        std::string_view clip;  // the clip's name, kept by the driver
        bool oneShot;
        bool loop;
    };

    void Play(const AudioSource* source, const AudioClipRef& clip, bool loop, float volume) override;
    void PlayOneShot(const AudioSource* source, const AudioClipRef& clip, float volume) override;
    void Stop(const AudioSource* source) override;
    bool IsPlaying(const AudioSource* source) const override;
    void Forget(const Component* source) override;

    const std::vector<Played>& played() const { return played_; }
    void Clear() { played_.clear(); }

private:
    // Each clip's name once: a match plays the same handful of clips
    // thousands of times, so a play records a view, not a copy. The clips are
    // kept, so that an address never stands for another clip.
    std::string_view Name(const AudioClipRef& clip);
    struct Known {
        AudioClipRef clip;
        std::string_view name;  // in names_
    };
    std::vector<Known> known_;
    std::deque<std::string> names_;  // as at the clip's first play; a deque keeps them in place
    std::size_t last_ = 0;           // the clip found last
    std::vector<Played> played_;
    std::vector<const AudioSource*> looping_;
};

}  // namespace engine
