#include <gtest/gtest.h>

#include <array>
#include <cctype>

#include "platform/room/wire/FairDice.h"

using namespace engine::room::wire;

namespace {

Seed Counting() {
    Seed s;
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
    return s;
}

}  // namespace

// The figures come from Python's hashlib (sha256, blake2b keyed, 32-byte
// digest), so a device that checks the dice in another language agrees.
TEST(FairDice, DrawsAndCommitmentMatchAnIndependentImplementation) {
    Seed seed = Counting();
    EXPECT_EQ(Commitment(seed), "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
    EXPECT_EQ(Draw(seed, "roll", 0, 0), 1672117495107166606ull);
    EXPECT_EQ(Draw(seed, "bot", 7, 2), 15072138494215027873ull);
    EXPECT_EQ(FairRoll(seed, 0), 5);
    EXPECT_EQ(FairRoll(seed, 1), 1);
    // A stream hands out k = 0, 1, 2 in turn: the third draw of bot item 7.
    SeedStream bot(seed, "bot", 7);
    bot.Range(0, 10);
    bot.Range(0, 10);
    EXPECT_EQ(bot.Range(0, 3000), static_cast<int>(15072138494215027873ull % 3000));
    EXPECT_EQ(bot.Taken(), 3u);
}

TEST(FairDice, ATamperedSeedNoLongerMatchesItsCommitment) {
    Seed seed = NewSeed();
    std::string commitment = Commitment(seed);
    EXPECT_TRUE(MatchesCommitment(seed, commitment));
    for (std::size_t i : {std::size_t{0}, seed.size() - 1}) {
        Seed changed = seed;
        changed[i] ^= 1;
        EXPECT_FALSE(MatchesCommitment(changed, commitment)) << "byte " << i;
    }
    EXPECT_NE(Commitment(NewSeed()), commitment);  // two rooms never share a seed
}

TEST(FairDice, SeedsTravelAsHex) {
    Seed seed = NewSeed();
    std::string hex = ToHex(seed);
    EXPECT_EQ(SeedFromHex(hex), seed);
    std::string upper = hex;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(SeedFromHex(upper), seed);
    for (std::string bad : {std::string(), hex.substr(1), hex + "0", "g" + hex.substr(1)})
        EXPECT_EQ(SeedFromHex(bad), std::nullopt) << bad;
}

TEST(FairDice, RollsCoverEveryFaceEvenly) {
    Seed seed = Counting();
    std::array<int, 7> faces{};
    for (std::uint64_t n = 0; n < 6000; ++n) {
        int v = FairRoll(seed, n);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++faces[v];
    }
    // Each face 1000 expected; 5 standard deviations is about 150.
    for (int v = 1; v <= 6; ++v) EXPECT_NEAR(faces[v], 1000, 200) << "face " << v;
}
