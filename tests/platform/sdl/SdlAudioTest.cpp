#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/ui/AudioSource.h"

using namespace engine;

namespace {
// Long enough that nothing ends by itself while a test runs.
AudioClipRef Clip(const std::string& name, int rate = 8000, double seconds = 30) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = rate;
    // With the defaults this is 8000 * 30 = 240000 samples, all at the same level.
    clip->samples.assign(static_cast<std::size_t>(rate * seconds), 1000);
    return clip;
}

// The engine is declared after the log and so is destroyed before it: the capture outlives the
// engine's shutdown.
struct DummyDevice : ::testing::Test {
    testing_support::LogCapture log;
    std::unique_ptr<Engine> engine;
    AudioSource* source = nullptr;

    void SetUp() override {
        // SDL's stand-in device: it plays in real time into nothing.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto audio = sdl::SdlAudio::Open();
        // Open returns another kind of audio when no device opens, so the type of the result tells
        // whether the mixer is there to be tested. Without it the test is skipped and the engine
        // stays null.
        if (!dynamic_cast<sdl::SdlAudio*>(audio.get())) GTEST_SKIP() << "this SDL has no dummy audio device";
        engine = std::make_unique<Engine>();
        engine->SetAudio(std::move(audio));
        source = engine->CreateObject("speaker")->AddComponent<AudioSource>();
    }
};
}  // namespace

TEST(SdlAudioOpen, FallsBackToSilenceWithOneLineWhenNoDeviceOpens) {
    testing_support::LogCapture log;
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    auto audio = sdl::SdlAudio::Open();
    EXPECT_NE(dynamic_cast<HeadlessAudio*>(audio.get()), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].first, Log::Level::Info);
    EXPECT_EQ(log.CountPrefix("No audio device"), 1);
}

// Without a sound card ALSA has its say on stderr; the game's one log line is enough.
TEST(SdlAudioOpen, AMissingSoundCardWritesNothingToTheTerminal) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "hw:97", 1);  // no machine has this card
    testing_support::TempDir dir;
    const std::string file = dir.File("stderr");
    std::fflush(stderr);
    int saved = dup(2);
    int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    dup2(into, 2);
    close(into);
    auto audio = sdl::SdlAudio::Open();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
}

// Mix_Playing(-1) counts the busy channels of the whole mixer. The main sound and the one-shot
// make two; a second Play must take the place of the first main sound, so the count stays at two
// instead of rising to three.
TEST_F(DummyDevice, PlayReplacesTheMainSoundAndOneShotsPlayOverIt) {
    source->clip = Clip("music");
    source->loop = true;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    source->PlayOneShot(Clip("click", 44100));
    EXPECT_EQ(Mix_Playing(-1), 2);
    source->clip = Clip("other music", 22050);
    source->Play();
    EXPECT_EQ(Mix_Playing(-1), 2);  // the new main sound and the one-shot
    EXPECT_TRUE(source->isPlaying());

    // Stop ends the one-shot as well as the main sound, hence zero channels and not one.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(DummyDevice, AOneShotAloneIsNotTheSourcePlayingAndAGoneSourceFallsSilent) {
    source->PlayOneShot(Clip("click"));
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 1);
    AudioSource* other = engine->CreateObject("other")->AddComponent<AudioSource>();
    other->clip = Clip("loop");
    other->loop = true;
    other->Play();
    engine->Destroy(source->gameObject());
    // The count is read after a step, so the destroyed source has to be silent only once a frame
    // has passed.
    engine->Step(0.01);
    EXPECT_EQ(Mix_Playing(-1), 1);  // only the other source's
    EXPECT_TRUE(other->isPlaying());
}

// Two ways of having nothing to play: samples with a rate of 0, given to Play, and a clip left at
// its defaults, given to PlayOneShot. Neither may take up a channel.
TEST_F(DummyDevice, ClipsWithoutSamplesPlayNothing) {
    auto empty = std::make_shared<AudioClip>();
    empty->sampleRate = 0;
    empty->samples = {1, 2, 3};
    source->clip = empty;
    source->Play();
    source->PlayOneShot(std::make_shared<AudioClip>());
    EXPECT_EQ(Mix_Playing(-1), 0);
}
