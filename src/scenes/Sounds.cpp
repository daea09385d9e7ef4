#include "scenes/Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace crossrace::scenes {

namespace {
constexpr int kRate = 44100;

// A plain tone with a short fade in and out.
engine::AudioClipRef Tone(const std::string& name, double freq, double seconds) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    auto n = static_cast<std::size_t>(seconds * kRate);
    clip->samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env = std::min({1.0, t / 0.005, (seconds - t) / 0.02});
        clip->samples[i] = static_cast<std::int16_t>(9000 * env * std::sin(2 * M_PI * freq * t));
    }
    return clip;
}

engine::AudioClipRef Make(SoundId id) {
    switch (id) {
        case SoundId::DiceRoll: return Tone("dice roll", 300, 0.25);
        case SoundId::PawnStep: return Tone("pawn step", 660, 0.05);
        case SoundId::PawnClick: return Tone("pawn click", 880, 0.06);
        case SoundId::PawnKicked: return Tone("pawn kicked", 180, 0.35);
        case SoundId::ReachedHome: return Tone("reached home", 1046, 0.4);
        case SoundId::MyTurn: return Tone("my turn", 784, 0.15);
        case SoundId::OpponentTurn: return Tone("opponent turn", 523, 0.15);
        case SoundId::ButtonClick: return Tone("button click", 1200, 0.03);
        case SoundId::Music: return Tone("music", 220, 2.0);
    }
    return nullptr;
}
}  // namespace

engine::AudioClipRef Sound(SoundId id) {
    static std::array<engine::AudioClipRef, 9> cache;
    auto& slot = cache[static_cast<std::size_t>(id)];
    if (!slot) slot = Make(id);
    return slot;
}

}  // namespace crossrace::scenes
