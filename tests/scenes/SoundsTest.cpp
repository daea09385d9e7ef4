/*
 * Checks the game's sound clips by their samples, without playing them. Each clip is measured for
 * loudness, clipping, length and quiet ends, and the music is measured at the seam where it loops.
 * A further test asks for all the clips twice, to show that they are kept after the first time and
 * that making them draws nothing from the game's seeded random numbers.
 */
#include "scenes/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace {

using crossrace::scenes::Sound;
using crossrace::scenes::SoundId;

// Only the ids listed here are checked, so a new sound has to be added to the list.
const std::vector<SoundId> kAll = {SoundId::DiceRoll,     SoundId::PawnStep,    SoundId::PawnClick,
                                   SoundId::PawnKicked,   SoundId::ReachedHome, SoundId::MyTurn,
                                   SoundId::OpponentTurn, SoundId::ButtonClick, SoundId::Music,
                                   SoundId::TimerTick,    SoundId::Celebration};

// The longest run of samples held at full scale: what clipping leaves behind.
std::size_t LongestRunAtTheLimits(const std::vector<std::int16_t>& s) {
    std::size_t longest = 0, run = 0;
    for (std::int16_t v : s) {
        // Both signs count towards the same run, and -32768 counts as a limit too. The samples
        // 32767, 32767, 5, -32768 give runs of 1, 2, 0, 1 and so the result 2.
        run = (v >= 32767 || v <= -32767) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(Sounds, EveryClipIsAudibleUnclippedAndEndsQuietly) {
    for (SoundId id : kAll) {
        auto clip = Sound(id);
        ASSERT_TRUE(clip);
        SCOPED_TRACE(clip->name);
        EXPECT_EQ(clip->sampleRate, 44100);
        ASSERT_FALSE(clip->Samples().empty());
        int peak = 0;
        for (std::int16_t v : clip->Samples()) peak = std::max(peak, std::abs(int(v)));
        // 32767 / 5 is 6553, so the loudest sample must reach at least a fifth of full scale. Up
        // to two samples in a row may sit at the limit, as a clean peak can.
        EXPECT_GT(peak, 32767 / 5);
        EXPECT_LE(LongestRunAtTheLimits(clip->Samples()), 2u);
        if (id == SoundId::Music) continue;  // a loop has no end; see below
        EXPECT_LT(clip->Length(), 1.5);
        // Starting or ending far from zero would be heard as a click; 200 is about 0.6 % of full
        // scale.
        EXPECT_LT(std::abs(int(clip->Samples().front())), 200);
        EXPECT_LT(std::abs(int(clip->Samples().back())), 200);
    }
}

TEST(Sounds, ClipsAreMadeOnceAndLeaveTheGamesRandomSourceAlone) {
    engine::Random::InitState(1234);
    std::vector<engine::AudioClipRef> first;
    for (SoundId id : kAll) first.push_back(Sound(id));
    // The first number drawn after making the clips must be the first one of the seed. Had a clip
    // taken even one number from this source, the comparison after seeding again would fail.
    std::uint64_t after = engine::Random::Next();
    engine::Random::InitState(1234);
    EXPECT_EQ(after, engine::Random::Next());
    for (std::size_t i = 0; i < kAll.size(); ++i) EXPECT_EQ(Sound(kAll[i]), first[i]);
}

// The loop's last sample leads into its first as smoothly as any two
// neighbouring samples inside it: no jump that would click at each pass.
TEST(Sounds, MusicLoopJoinsItsEndToItsStart) {
    auto music = Sound(SoundId::Music);
    ASSERT_TRUE(music);
    EXPECT_GE(music->Length(), 16.0);
    EXPECT_LE(music->Length(), 30.0);
    const auto& s = music->Samples();
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts the step at the 99th percentile in its place without sorting the rest: of 1000 steps,
    // the one at index 990. Using the largest step instead would let one sharp note attack excuse
    // a jump at the seam.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    int usual = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), usual);
    // and the slope carries on too
    int slopeIn = s[s.size() - 1] - s[s.size() - 2], slopeOut = s[1] - s[0];
    // The step into the last sample and the step out of the first may differ by no more than a
    // usual step, so the wave does not bend sharply where it repeats.
    EXPECT_LE(std::abs(slopeOut - slopeIn), usual);
}

}  // namespace
