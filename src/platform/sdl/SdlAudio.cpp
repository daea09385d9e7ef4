#include "platform/sdl/SdlAudio.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "platform/log/Log.h"
#include "platform/ui/AudioSource.h"

namespace engine::sdl {

namespace {
constexpr int kChannels = 32;
constexpr int kMaxChannels = 256;

// Adding 0.5 rounds to the nearest step: 0.7 of 128 is 89.6, plus 0.5 is 90.1, cut to 90.
int MixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

const void* Key(const AudioSource* source) {
    return static_cast<const Component*>(source);
}

void IgnoreAlsaLine(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes lines of its own to stderr when it finds no sound card; the log
// line below already says so. SDL loads the library at run time, so its
// handler is set through the library SDL will use, if there is one.
void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);  // kept open: the handler lives in it
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaLine);
}
}  // namespace

std::unique_ptr<AudioDriver> SdlAudio::Open() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("No audio device (") + SDL_GetError() + "); playing without sound");
        return std::make_unique<HeadlessAudio>();
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Info(std::string("No audio device (") + Mix_GetError() + "); playing without sound");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<HeadlessAudio>();
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    return std::unique_ptr<AudioDriver>(new SdlAudio(frequency, format, channels));
}

SdlAudio::SdlAudio(int frequency, Uint16 format, int channels)
    : frequency_(frequency), format_(format), deviceChannels_(channels) {
    channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(kChannels)));
}

SdlAudio::~SdlAudio() {
    // Channels stop before their chunks are freed, and chunks go while the mixer is still open.
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : converted_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs only when ChunkFor is about to convert a new clip, so an unused one stays until then. A use
// count of 1 is the cache's own reference.
void SdlAudio::Sweep() {
    for (auto it = converted_.begin(); it != converted_.end();) {
        // Kept while somebody else holds the clip or a channel still plays it.
        bool playing = false;
        for (int ch = 0; ch < static_cast<int>(channels_.size()) && !playing; ++ch)
            playing = Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk;
        if (it->second.clip.use_count() > 1 || playing) {
            ++it;
            continue;
        }
        Mix_FreeChunk(it->second.chunk);
        it = converted_.erase(it);
    }
}

// Null means there is nothing to play. The address is a sound key because the entry holds the
// clip, so no other clip can take its address meanwhile.
Mix_Chunk* SdlAudio::ChunkFor(const AudioClipRef& clip) {
    if (!clip || clip->Samples().empty() || clip->sampleRate <= 0) return nullptr;
    if (auto it = converted_.find(clip.get()); it != converted_.end()) return it->second.chunk;
    Sweep();

    std::size_t len = clip->Samples().size() * sizeof(std::int16_t);
    SDL_AudioCVT cvt;
    int rc = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, deviceChannels_, frequency_);
    // SDL counts bytes in an int, so the grown buffer has to fit one: with a len_mult of 8, len
    // may be at most 268435455.
    if (rc < 0 || len > static_cast<std::size_t>(INT_MAX / std::max(1, cvt.len_mult))) {
        Log::Error("Sound '" + clip->name + "' couldn't be converted for the audio device");
        return nullptr;
    }
    Converted c;
    c.clip = clip;
    // SDL converts in place and may need len_mult times the input on the way, even if the result
    // is shorter.
    c.bytes.resize(len * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.bytes.data(), clip->Samples().data(), len);
    std::size_t outLen = len;
    if (rc > 0) {
        cvt.buf = c.bytes.data();
        cvt.len = static_cast<int>(len);
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::Error("Sound '" + clip->name + "' couldn't be converted for the audio device");
            return nullptr;
        }
        outLen = static_cast<std::size_t>(cvt.len_cvt);
    }
    c.bytes.resize(outLen);
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    // Moving the vector keeps its heap buffer, so the chunk's pointer into it stays valid.
    converted_[clip.get()] = std::move(c);
    return chunk;
}

int SdlAudio::Start(const void* source, Mix_Chunk* chunk, bool loop, float volume, bool main) {
    int count = static_cast<int>(channels_.size());
    int ch = 0;
    while (ch < count && Mix_Playing(ch)) ++ch;
    if (ch == count) {
        if (count >= kMaxChannels) return -1;  // so many sounds at once: drop this one
        // Doubles from 32 to 64, 128 and 256; ch, the old count, is then the first new channel.
        channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(count * 2)));
        if (static_cast<int>(channels_.size()) <= ch) return -1;
    }
    // The volume first, so that the sound never starts at the last one's.
    Mix_Volume(ch, MixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) return -1;
    channels_[static_cast<std::size_t>(ch)] = Channel{source, main};
    return ch;
}

// Also clears records of sounds that have ended, so they no longer name the source.
void SdlAudio::StopWhere(const void* source, bool mainOnly) {
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        Channel& c = channels_[static_cast<std::size_t>(ch)];
        if (c.source != source || (mainOnly && !c.main)) continue;
        if (Mix_Playing(ch)) Mix_HaltChannel(ch);
        c = Channel{};
    }
}

void SdlAudio::Play(const AudioSource* source, const AudioClipRef& clip, bool loop, float volume) {
    // Stopped before the clip is looked at, so a null or empty clip still silences the old main
    // sound.
    StopWhere(Key(source), true);
    if (Mix_Chunk* chunk = ChunkFor(clip)) Start(Key(source), chunk, loop, volume, true);
}

void SdlAudio::PlayOneShot(const AudioSource* source, const AudioClipRef& clip, float volume) {
    if (Mix_Chunk* chunk = ChunkFor(clip)) Start(Key(source), chunk, false, volume, false);
}

void SdlAudio::Stop(const AudioSource* source) {
    StopWhere(Key(source), false);
}

bool SdlAudio::IsPlaying(const AudioSource* source) const {
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        const Channel& c = channels_[static_cast<std::size_t>(ch)];
        if (c.source == Key(source) && c.main && Mix_Playing(ch)) return true;
    }
    return false;
}

void SdlAudio::Forget(const Component* source) {
    StopWhere(source, false);
}

}  // namespace engine::sdl
