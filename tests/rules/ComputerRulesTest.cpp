#include "RulesFixture.h"
#include "rules/Computer.h"

using namespace rules_test;
using rules::Match;
using rules::Mode;
using rules::Strength;

namespace {
using Asked = std::vector<std::pair<int, int>>;

Match NormalToRoll() {
    Match m = Started(Mode::Classic, 4);
    m.SetStrength(0, Strength::Normal);
    return m;
}
}  // namespace

TEST(ComputerRules, TheNormalComputerSteersHalfItsRollsTowardsALoneOpponent) {
    struct Case {
        const char* name;
        std::vector<int> mine;                        // seat 0's pawns 0.. on these steps
        std::vector<std::pair<int, int>> opponents;   // (seat, step of seat 0's path)
        std::deque<int> draws;
        Asked asked;
        int value;
    } cases[] = {
        {"an odd draw rolls fair", {10}, {{1, 14}}, {1, 4}, {{0, 3000}, {1, 7}}, 4},
        {"two pawns four behind lone opponents: [4, 4]", {10, 20}, {{1, 14}, {2, 24}}, {0, 1}, {{0, 3000}, {0, 2}}, 4},
        {"from the base it looks from before the start: [3, 3, 3, 3]", {}, {{1, 2}}, {2998, 3},
         {{0, 3000}, {0, 4}}, 3},
        {"a distance seen by one pawn only", {10, 30}, {{3, 12}}, {0, 0}, {{0, 3000}, {0, 1}}, 2},
        {"nothing on a protected cell", {5}, {{1, 8}}, {0, 6}, {{0, 3000}, {1, 7}}, 6},
        {"nothing on two pawns", {10}, {{1, 14}, {2, 14}}, {0, 2}, {{0, 3000}, {1, 7}}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Match m = NormalToRoll();
        for (std::size_t p = 0; p < c.mine.size(); ++p) m.Place(0, static_cast<int>(p), c.mine[p]);
        int pawn[4] = {};
        for (auto [seat, step] : c.opponents) PlaceOnCellOf(m, seat, pawn[seat]++, 0, step);
        ScriptedDraws draws;
        draws.values = c.draws;
        EXPECT_EQ(rules::SteeredRoll(m, draws), c.value);
        EXPECT_EQ(draws.asked, c.asked);
        // The list alone: the [0, 3000) draw, then as many faces as the roll drew among.
        bool fair = c.asked.back() == std::pair{1, 7};
        ScriptedDraws list;
        list.values = c.draws;
        EXPECT_EQ(rules::SteeringFaces(m, list).count, fair ? 0 : c.asked.back().second);
        EXPECT_EQ(list.asked, (Asked{{0, 3000}}));
        // Its two steps: the draw steers unless odd, and the list is there without a draw.
        ScriptedDraws steer;
        steer.values = c.draws;
        EXPECT_EQ(rules::SteersRoll(steer), c.draws.front() % 2 == 0);
        if (!fair) {
            EXPECT_EQ(rules::LoneOpponentFaces(m, 0).count, c.asked.back().second);
        }
    }

    // People and the other computers roll fair with a single draw.
    for (Strength s : {Strength::Human, Strength::Easy, Strength::Hard}) {
        Match m = Started(Mode::Classic, 2);
        m.SetStrength(0, s);
        ScriptedDraws draws;
        draws.values = {5};
        EXPECT_EQ(rules::SteeredRoll(m, draws), 5);
        EXPECT_EQ(draws.asked, (Asked{{1, 7}}));
        EXPECT_EQ(rules::SteeringFaces(m, draws).count, 0);
        EXPECT_EQ(draws.asked.size(), 1u) << "no draw for the list of a roll that is not steered";
    }
}

TEST(ComputerRules, TheNormalComputerTakesTheBestLandingAndDrawsOnlyAmongEquals) {
    Match m = NormalToRoll();
    m.Place(0, 0, 10);  // 4 on: a lone opponent (40)
    m.Place(0, 1, 30);  // 4 on: the star after position 2's start (20)
    m.Place(0, 2, 40);  // 4 on: a plain cell (10)
    PlaceOnCellOf(m, 1, 0, 0, 14);
    ASSERT_EQ(m.ApplyRoll(4).result, rules::RollResult::Choose);
    ScriptedDraws none;
    EXPECT_EQ(rules::NormalChoice(m, none), 0);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(m.LandingValue(0, 1, 4), rules::kLandProtected);
    EXPECT_EQ(m.LandingValue(0, 2, 4), rules::kLandEmpty);
    EXPECT_EQ(m.LandingValue(0, 3, 6), 0);  // from the base
    EXPECT_EQ(m.LandingValue(0, 0, rules::kHomeStep - 10), rules::kLandHome);

    Match tie = NormalToRoll();
    tie.Place(0, 0, 10);
    tie.Place(0, 1, 30);
    tie.ApplyRoll(2);
    ScriptedDraws one;
    one.values = {1};
    EXPECT_EQ(rules::NormalChoice(tie, one), 1);
    EXPECT_EQ(one.asked, (Asked{{0, 2}}));
}

TEST(ComputerRules, TheEasyComputerDrawsAnyLegalPawnEvenTheOnlyOne) {
    Match m = Started(Mode::Classic, 2);
    m.SetStrength(0, Strength::Easy);
    m.Place(0, 0, 10);
    ScriptedDraws draws;
    draws.values = {0};
    EXPECT_EQ(rules::ComputerChoice(m, draws, {}, 3), 0);
    EXPECT_EQ(draws.asked, (Asked{{0, 1}}));
    draws.values = {2};
    EXPECT_EQ(rules::EasyChoice(m, draws, 6), 2);  // every pawn can use a six; the third of them
}

TEST(ComputerRules, TheHardComputerDrawsNothingAndTakesAKillOverAPlainMove) {
    Match m = Started(Mode::Classic, 4);
    m.SetStrength(0, Strength::Hard);
    m.Place(0, 0, 10);
    m.Place(0, 1, 30);
    PlaceOnCellOf(m, 1, 0, 0, 14);
    ASSERT_EQ(m.ApplyRoll(4).result, rules::RollResult::Choose);
    ScriptedDraws none;
    EXPECT_EQ(rules::ComputerChoice(m, none), 0);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_GT(rules::HardScore(m, 0, 0, 4), rules::HardScore(m, 0, 1, 4));
}
