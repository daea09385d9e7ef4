// What two devices of one online match must agree on although each reaches
// every point at its own moment and knows only its own player.
#include <map>

#include "common/MatchFixture.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Lockstep : MatchFixture {};
}  // namespace

// Equal scores rank in the seat order every device shares, not with each
// device's own player first.
TEST_F(Lockstep, ATieRanksAlikeOnEveryDevice) {
    const std::vector<NumberOfPlayersAndIsBot> seats{{0, false, "Ann", "a1"}, {1, false, "Bob", "b2"},
                                                     {2, false, "Cyd", "c3"}};
    const std::map<std::string, int> scores{{"a1", 50}, {"b2", 120}, {"c3", 50}};
    struct Case {
        const char* me;
        int position;
    };
    for (const Case c : {Case{"a1", 1}, Case{"b2", 0}, Case{"c3", 2}}) {
        SCOPED_TRACE(c.me);
        engine.LoadSceneNow(scenes::kStart);
        StartWith(SelectedGameMode::Classic, seats, c.me);
        for (auto* seat : game->OfflinePlayerControllers) Panel(seat)->PlayerScore = scores.at(seat->GetUserId());
        game->ShowWonUI();
        std::vector<std::string> ranking;
        for (auto* seat : game->_playersWonList) ranking.push_back(seat->GetUserId());
        EXPECT_EQ(ranking, (std::vector<std::string>{"b2", "a1", "c3"}));
        EXPECT_TRUE(log.Has("My Index is " + std::to_string(c.position)));
    }
}
