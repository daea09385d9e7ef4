#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend/AudioDriver.h"

namespace engine::sdl {

// Sound through SDL_mixer. Clips are converted once to the device's format
// and kept while the game holds the clip or it still plays. Each source has
// one main sound (Play replaces it, IsPlaying asks about it) and any number of
// one-shots on free channels over it; Stop and Forget end both.
class SdlAudio final : public AudioDriver {
public:
    // The SDL audio driver when a device opens, else the headless one (and
    // one information line in the log).
    static std::unique_ptr<AudioDriver> Open();
    ~SdlAudio() override;

    void Play(const AudioSource* source, const AudioClipRef& clip, bool loop, float volume) override;
    void PlayOneShot(const AudioSource* source, const AudioClipRef& clip, float volume) override;
    void Stop(const AudioSource* source) override;
    bool IsPlaying(const AudioSource* source) const override;
    void Forget(const Component* source) override;

private:
    SdlAudio(int frequency, Uint16 format, int channels);

    struct Converted {
        AudioClipRef clip;         // held, so that a sound outlives its last other owner
        std::vector<Uint8> bytes;  // owned here; the chunk only points at it
        Mix_Chunk* chunk = nullptr;
    };
    // What a channel plays for whom. A channel whose sound has ended may still
    // name its last source, so the channel's own state is asked as well.
    struct Channel {
        const void* source = nullptr;
        bool main = false;
    };

    Mix_Chunk* ChunkFor(const AudioClipRef& clip);
    int Start(const void* source, Mix_Chunk* chunk, bool loop, float volume, bool main);
    void StopWhere(const void* source, bool mainOnly);
    void Sweep();

    int frequency_;
    Uint16 format_;
    int deviceChannels_;
    std::map<const AudioClip*, Converted> converted_;
    std::vector<Channel> channels_;
};

}  // namespace engine::sdl
