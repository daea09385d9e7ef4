#include "common/MatchFixture.h"
#include "match/BoardDigest.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Digest : MatchFixture {};
}  // namespace

// Two devices see the board from different screen positions; the digest must
// read the shared order and each pawn's own path, so it is the same on both.
TEST_F(Digest, NamesEverySeatInTheSharedOrderWithItsPawnsScoreAndTheTurn) {
    Start(SelectedGameMode::Offline, 2);
    OfflinePlayerController* me = Current();
    const std::string before = BoardDigest::Text(*game);
    EXPECT_EQ(BoardDigest::Text(*game).find(game->orderedOfflinePlayerControllers[0]->GetUserId() + ":"), 0u);
    EXPECT_NE(before.find("|turn=" + std::to_string(game->SharedIndexOf(me))), std::string::npos) << before;

    Place(Pawn(me, 0), 10);
    Roll(3);
    RunUntil([&] { return !Pawn(me, 0)->isPawnMoving; }, 3);
    const std::string after = BoardDigest::Text(*game);
    EXPECT_NE(after.find(me->GetUserId() + ":13,"), std::string::npos) << after;
    EXPECT_NE(after.find("/3"), std::string::npos) << "the three steps scored: " << after;
    EXPECT_NE(BoardDigest::Hash(*game), std::string(16, '0'));
    EXPECT_EQ(BoardDigest::Hash(*game).size(), 16u);
}

// Worked out only when taken: a listener and the log must each still get it.
TEST_F(Digest, EachMoveGivesItToTheListenersAndTheLog) {
    Start(SelectedGameMode::Offline, 2);
    OfflinePlayerController* me = Current();
    std::vector<std::pair<int, std::string>> heard;
    game->onBoardDigest += [&](int move, const std::string& digest) { heard.emplace_back(move, digest); };
    Place(Pawn(me, 0), 10);
    Roll(3);
    RunUntil([&] { return !Pawn(me, 0)->isPawnMoving; }, 3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1);
    EXPECT_TRUE(log.Has("Board digest 1 " + heard[0].second));
    EXPECT_EQ(heard[0].second.size(), 16u);
}
