#include "scenes/Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace crossrace::scenes {

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::size_t At(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}
double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Sine of a phase in turns, from a table: the voices whose pitch bends need one
// per sample, and std::sin for each would slow start-up down.
float Sine(double turns) {
    constexpr int kSize = 4096;
    static const auto table = [] {
        std::array<float, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i) t[i] = static_cast<float>(std::sin(2 * kPi * i / kSize));
        return t;
    }();
    double x = (turns - std::floor(turns)) * kSize;
    int i = std::min(static_cast<int>(x), kSize - 1);
    float frac = static_cast<float>(x - i);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

// A level that falls to 1/e every `seconds`, one sample per call.
class Decay {
  public:
    Decay(float level, double seconds)
        : level_(level), fall_(static_cast<float>(std::exp(-1.0 / (seconds * kRate)))) {}
    float Next() {
        float v = level_;
        level_ *= fall_;
        return v;
    }

  private:
    float level_, fall_;
};

// White noise from a fixed seed, so the clips come out the same on every run
// and the game's own seeded random source is never touched.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ / 2147483648.0 - 1.0);
    }
    float Between(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

  private:
    std::uint32_t state_;
};

class LowPass {
  public:
    explicit LowPass(double cutoff) : k_(static_cast<float>(1 - std::exp(-2 * kPi * cutoff / kRate))) {}
    float operator()(float x) { return y_ += k_ * (x - y_); }

  private:
    float k_;
    float y_ = 0;
};

// A mono mix in floats. In a looped mix whatever rings past the end carries on
// from the start, so the seam sounds like any other moment of the loop.
class Mix {
  public:
    Mix(std::size_t size, bool looped) : samples_(size), looped_(looped) {}
    Mix(double seconds, bool looped) : Mix(At(seconds), looped) {}

    std::size_t Size() const { return samples_.size(); }
    float operator[](std::size_t i) const { return samples_[i]; }
    const std::vector<float>& Samples() const { return samples_; }
    bool Looped() const { return looped_; }

    void Add(std::size_t start, const std::vector<float>& block) {
        std::size_t size = samples_.size(), i = start % size;
        if (!looped_ && start >= size) return;
        for (float v : block) {
            if (i == size) {
                if (!looped_) return;
                i = 0;
            }
            samples_[i++] += v;
        }
    }

  private:
    std::vector<float> samples_;
    bool looped_;
};

struct Partial {
    double ratio;  // of the note's frequency
    float gain;
    double decay;  // seconds to fall to 1/e; 0 keeps the level
};

// Adds a tone at `freq` built from partials to `out`. A partial is a rotating
// phasor; four of them, one sample apart, step four samples at a time.
void AddTone(std::vector<float>& out, double freq, float amp, std::initializer_list<Partial> partials) {
    constexpr std::size_t kLanes = 4;
    std::size_t n = out.size();
    out.resize((n + kLanes - 1) / kLanes * kLanes);
    for (const Partial& p : partials) {
        if (freq * p.ratio >= kRate / 2) continue;  // above what the rate can carry
        double w = 2 * kPi * freq * p.ratio / kRate;
        double fall = p.decay > 0 ? std::exp(-1.0 / (p.decay * kRate)) : 1.0;
        float re[kLanes], im[kLanes], level[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            re[k] = static_cast<float>(std::cos(w * k));
            im[k] = static_cast<float>(std::sin(w * k));
            level[k] = static_cast<float>(amp * p.gain * std::pow(fall, double(k)));
        }
        const float turnRe = static_cast<float>(std::cos(w * kLanes));
        const float turnIm = static_cast<float>(std::sin(w * kLanes));
        const float fallBy = static_cast<float>(std::pow(fall, double(kLanes)));
        // Through a plain pointer the compiler sees that nothing else is
        // written, and makes vector code of the four lanes.
        float* o = out.data();
        for (std::size_t i = 0; i < out.size(); i += kLanes, o += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                o[k] += level[k] * im[k];
                float r = re[k] * turnRe - im[k] * turnIm;
                im[k] = re[k] * turnIm + im[k] * turnRe;
                re[k] = r;
                level[k] *= fallBy;
            }
        }
    }
    out.resize(n);
}

// Gives `out` a linear attack and, from `length` seconds on, a linear release
// to its end, then mixes it in at `start`.
void Place(Mix& mix, double start, std::vector<float>& out, double attack, double length) {
    std::size_t n = out.size(), rise = std::min(n, std::max<std::size_t>(1, At(attack)));
    std::size_t held = std::min(n, At(length));
    for (std::size_t i = 0; i < rise; ++i) out[i] *= float(i) / float(rise);
    for (std::size_t i = held; i < n; ++i) out[i] *= float(n - i) / float(n - held);
    mix.Add(At(start), out);
}

void Note(Mix& mix, double start, double freq, double length, float amp,
          std::initializer_list<Partial> partials, double attack, double release) {
    std::vector<float> out(At(length + release));
    AddTone(out, freq, amp, partials);
    Place(mix, start, out, attack, length);
}

// A small glass-like bell: bright, short, and pleasant in chords.
void Bell(Mix& mix, double start, double freq, float amp, double ring = 0.45) {
    Note(mix, start, freq, ring * 2, amp,
         {{1, 1.0f, ring}, {2, 0.3f, ring * 0.45}, {3.01, 0.1f, ring * 0.25}, {4.2, 0.05f, ring * 0.15}},
         0.002, 0.02);
}

// A short knock: band-limited noise over a quickly damped tone that bends down
// a little, as wood or plastic does when struck.
void Knock(Mix& mix, Noise& noise, double start, float amp, double tone, double noiseDecay,
           double toneDecay) {
    LowPass body(tone * 2.5), rumble(tone * 0.5);
    Decay hiss(0.9f * amp, noiseDecay), ring(0.6f * amp, toneDecay);
    std::vector<float> out(At(std::max(noiseDecay, toneDecay) * 6));
    std::size_t click = At(0.0005);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float w = noise.Next();
        phase += tone * (1 - 0.3 * double(i) / double(out.size())) / kRate;
        float v = hiss.Next() * (body(w) - rumble(w)) + ring.Next() * Sine(phase);
        out[i] = i < click ? v * float(i) / float(click) : v;
    }
    mix.Add(At(start), out);
}

// Scales the mix so its loudest sample sits at `peak` of full scale. A clip
// that is not looped fades out over its last 10 ms, so it never stops with a click.
std::vector<std::int16_t> Finish(const Mix& mix, float peak) {
    std::vector<std::int16_t> samples(mix.Size());
    float top = 0;
    for (float s : mix.Samples()) top = std::max(top, std::abs(s));
    float gain = top > 0 ? peak * 32767.0f / top : 0.0f;
    std::size_t n = mix.Size(), fade = mix.Looped() ? 0 : std::min(n, At(0.01));
    for (std::size_t i = 0; i < n; ++i) {
        float v = mix[i] * gain;
        if (i + fade >= n) v *= float(n - i) / float(fade + 1);
        samples[i] = static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
    return samples;
}

std::vector<std::int16_t> DiceRoll() {
    // The die tumbles: clicks that come further apart and softer, then it settles.
    Mix mix(0.6, false);
    Noise noise(0x5eed1u);
    double t = 0.004;
    float amp = 1.0f;
    for (int k = 0; k < 7; ++k) {
        Knock(mix, noise, t, amp * noise.Between(0.7f, 1.0f), noise.Between(1700, 3200), 0.004, 0.012);
        t += 0.028 + 0.006 * k + noise.Between(0, 0.01f);
        amp *= 0.88f;
    }
    Knock(mix, noise, t + 0.015, 0.8f, 900, 0.006, 0.03);
    return Finish(mix, 0.7f);
}

std::vector<std::int16_t> PawnStep() {
    Mix mix(0.12, false);
    Noise noise(0x57e9u);
    Knock(mix, noise, 0, 0.5f, 520, 0.003, 0.03);
    Note(mix, 0, 260, 0.02, 0.5f, {{1, 1.0f, 0.025}, {2.7, 0.25f, 0.01}}, 0.002, 0.05);
    return Finish(mix, 0.5f);
}

std::vector<std::int16_t> PawnClick() {
    // A bright pop that bends upwards as the pawn is picked.
    Mix mix(0.15, false);
    std::vector<float> out(mix.Size());
    Decay bend(500, 0.012), level(1, 0.03);
    double phase = 0;
    for (float& v : out) {
        phase += (1200 - bend.Next()) / kRate;
        v = level.Next() * (Sine(phase) + 0.2f * Sine(2 * phase));
    }
    Place(mix, 0, out, 0.002, 0.1);
    return Finish(mix, 0.6f);
}

std::vector<std::int16_t> PawnKicked() {
    // A slide from high to low, with a little wobble, as the pawn goes back home.
    Mix mix(0.65, false);
    std::vector<float> out(mix.Size());
    Decay level(1, 0.9);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        double freq = 880 * std::pow(150.0 / 880, std::min(1.0, t / 0.52)) * (1 + 0.012 * Sine(7 * t));
        phase += freq / kRate;
        out[i] = level.Next() * (Sine(phase) + 0.3f * Sine(2 * phase) + 0.12f * Sine(3 * phase));
    }
    Place(mix, 0, out, 0.01, 0.55);
    // A steady tone sounds louder than the short ones at the same peak.
    return Finish(mix, 0.4f);
}

std::vector<std::int16_t> ReachedHome() {
    // A rising major arpeggio with a sparkle on top.
    Mix mix(1.4, false);
    const int notes[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k) Bell(mix, 0.085 * k, Midi(notes[k]), 1.0f);
    Bell(mix, 0.34, Midi(88), 0.5f, 0.5);
    Bell(mix, 0.34, Midi(91), 0.35f, 0.5);
    return Finish(mix, 0.7f);
}

std::vector<std::int16_t> MyTurn() {
    Mix mix(1.0, false);
    Bell(mix, 0, Midi(79), 1.0f, 0.35);
    Bell(mix, 0.13, Midi(84), 1.0f, 0.4);
    return Finish(mix, 0.6f);
}

std::vector<std::int16_t> OpponentTurn() {
    Mix mix(0.5, false);
    Note(mix, 0, Midi(76), 0.3, 1.0f, {{1, 1.0f, 0.25}, {2, 0.12f, 0.1}}, 0.012, 0.15);
    return Finish(mix, 0.35f);
}

std::vector<std::int16_t> ButtonClick() {
    Mix mix(0.05, false);
    Noise noise(0xb077u);
    Knock(mix, noise, 0, 1.0f, 1500, 0.0015, 0.006);
    return Finish(mix, 0.45f);
}

std::vector<std::int16_t> TimerTick() {
    // A dry clock tick, higher than the steps so it is heard over them.
    Mix mix(0.08, false);
    Noise noise(0x71c4u);
    Knock(mix, noise, 0, 1.0f, 2400, 0.002, 0.012);
    return Finish(mix, 0.5f);
}

std::vector<std::int16_t> Celebration() {
    // A short fanfare: a rising call, then the major chord ringing with a sparkle.
    Mix mix(1.45, false);
    const int call[] = {67, 72, 76};
    for (int k = 0; k < 3; ++k) Bell(mix, 0.12 * k, Midi(call[k]), 1.0f, 0.3);
    for (int note : {72, 76, 79, 84}) Bell(mix, 0.42, Midi(note), 0.8f, 0.45);
    for (int k = 0; k < 5; ++k) Bell(mix, 0.55 + 0.07 * k, Midi(88 + 2 * (k % 3)), 0.3f, 0.35);
    return Finish(mix, 0.7f);
}

// A soft low thump: a sine that falls from 110 to 50 Hz.
void Kick(Mix& mix, double start, float amp) {
    std::vector<float> out(At(0.35));
    Decay bend(60, 0.03), level(amp, 0.1);
    double phase = 0;
    for (float& v : out) {
        phase += (50 + bend.Next()) / kRate;
        v = level.Next() * Sine(phase);
    }
    Place(mix, start, out, 0.003, 0.25);
}

void Shaker(Mix& mix, Noise& noise, double start, float amp) {
    LowPass low(4000), high(11000);
    Decay level(amp, 0.022);
    std::vector<float> out(At(0.09));
    for (float& v : out) {
        float w = noise.Next();
        v = level.Next() * (high(w) - low(w));
    }
    Place(mix, start, out, 0.004, 0.06);
}

// The background loop: eight bars at 90 beats a minute (21.3 s) of chords on a
// soft pad, a plucked bass, a mallet tune with an echo and light percussion.
std::vector<std::int16_t> Music() {
    // A beat of whole samples puts every bar on the same sample in each pass.
    constexpr std::size_t kBeat = kRate * 60 / 90;
    constexpr int kBars = 8;
    const double beat = double(kBeat) / kRate;
    Mix mix(kBeat * 4 * kBars, true), tune(kBeat * 4 * kBars, true);

    struct Bar {
        int bass;
        std::array<int, 4> chord;
    };
    const Bar bars[kBars] = {
        {48, {60, 64, 67, 71}},  // Cmaj7
        {45, {60, 64, 67, 69}},  // Am7
        {41, {57, 60, 64, 65}},  // Fmaj7
        {43, {59, 62, 64, 67}},  // G6
        {48, {60, 64, 67, 71}},  // Cmaj7
        {40, {59, 62, 64, 67}},  // Em7
        {41, {57, 60, 64, 65}},  // Fmaj7
        {43, {62, 65, 67, 71}},  // G7, leading back to the top
    };
    struct Step {
        double at, beats;
        int note;  // a MIDI note, or for the bass the interval above the root
    };
    const Step bassline[] = {{0, 1.5, 0}, {1.5, 0.5, 7}, {2, 1, 0}, {3, 1, 12}};
    for (int b = 0; b < kBars; ++b) {
        double bar = b * 4 * beat;
        std::vector<float> pad(At(4 * beat + 0.6));
        for (int note : bars[b].chord) AddTone(pad, Midi(note), 0.05f, {{1, 1.0f, 0}, {1.003, 0.6f, 0}});
        Place(mix, bar, pad, 0.35, 4 * beat);
        for (const Step& s : bassline)
            Note(mix, bar + s.at * beat, Midi(bars[b].bass + s.note), s.beats * beat * 0.85, 0.22f,
                 {{1, 1.0f, 0.9}, {2, 0.35f, 0.3}, {3, 0.1f, 0.12}}, 0.004, 0.08);
    }

    const Step melody[] = {
        {0, 1.5, 79},  {1.5, 0.5, 76},  {2, 1, 74},  {3, 1, 76},   //
        {4, 2, 72},    {6, 1, 69},      {7, 1, 72},                //
        {8, 1.5, 69},  {9.5, 0.5, 72},  {10, 1, 74}, {11, 1, 76},  //
        {12, 3, 74},                                               //
        {16, 1.5, 79}, {17.5, 0.5, 81}, {18, 1, 79}, {19, 1, 76},  //
        {20, 1.5, 74}, {21.5, 0.5, 76}, {22, 2, 79},               //
        {24, 1, 72},   {25, 1, 69},     {26, 1, 72}, {27, 1, 74},  //
        {28, 1.5, 74}, {29.5, 0.5, 72}, {30, 2, 71},               //
    };
    for (const Step& s : melody)
        Note(tune, s.at * beat, Midi(s.note), s.beats * beat, 0.14f,
             {{1, 1.0f, 0.7}, {2, 0.2f, 0.25}, {4, 0.05f, 0.06}}, 0.006, 0.2);
    // The tune again, a dotted eighth and two dotted eighths late, softer each time.
    const std::size_t size = tune.Size(), delay = kBeat * 3 / 4;
    std::vector<float> echoed(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t once = i >= delay ? i - delay : i + size - delay;
        std::size_t twice = once >= delay ? once - delay : once + size - delay;
        echoed[i] = tune[i] + 0.3f * tune[once] + 0.1f * tune[twice];
    }
    mix.Add(0, echoed);

    Noise noise(0xd0d0u);
    for (int b = 0; b < 4 * kBars; ++b) {
        double t = b * beat;
        if (b % 2 == 0)
            Kick(mix, t, 0.3f);
        else
            Knock(mix, noise, t, 0.05f, 1800, 0.02, 0.01);
        Shaker(mix, noise, t, 0.02f);
        Shaker(mix, noise, t + beat / 2, 0.035f);
    }
    return Finish(mix, 0.55f);
}

struct Recipe {
    const char* name;
    std::vector<std::int16_t> (*make)();
};

// In the order of SoundId.
constexpr Recipe kRecipes[] = {
    {"dice roll", DiceRoll},         {"pawn step", PawnStep},       {"pawn click", PawnClick},
    {"pawn kicked", PawnKicked},     {"reached home", ReachedHome}, {"my turn", MyTurn},
    {"opponent turn", OpponentTurn}, {"button click", ButtonClick}, {"music", Music},
    {"timer tick", TimerTick},       {"celebration", Celebration},
};
}  // namespace

engine::AudioClipRef Sound(SoundId id) {
    static std::array<engine::AudioClipRef, std::size(kRecipes)> cache;
    auto& slot = cache[static_cast<std::size_t>(id)];
    if (!slot) {
        const Recipe& recipe = kRecipes[static_cast<std::size_t>(id)];
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = recipe.name;
        clip->sampleRate = kRate;
        clip->make = recipe.make;
        slot = std::move(clip);
    }
    return slot;
}

}  // namespace crossrace::scenes
