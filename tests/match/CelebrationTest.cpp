// The end of a match as the player sees it: the winner's moment, a card as
// tall as the seats it ranks, and the same match again.
#include <algorithm>

#include "common/MatchFixture.h"
#include "hud/WinnerCelebration.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
// The helpers look objects up again on each call, so they follow the current scene as long as
// `game` points at the current match.
struct Ending : MatchFixture {
    engine::Object* Content() { return game->wonUI->gameObject()->GetChild(0); }
    engine::CanvasRect RectOf(const std::string& path) { return engine.Find(path)->GetCanvasRect(); }
    // Counts every start of the clip recorded so far, so a second fanfare shows up as 2 instead of
    // passing as "was played".
    int Plays(const std::string& clip) {
        auto& p = Audio().played();
        return static_cast<int>(std::count_if(p.begin(), p.end(), [&](auto& x) { return x.clip == clip; }));
    }
};
}  // namespace

TEST_F(Ending, TheWinnerGetsACrownAndAFanfareOnce) {
    Start(SelectedGameMode::Offline, 4, /*bots=*/true);
    Panel(Seat(2))->PlayerScore = 300;
    game->ShowWonUI();
    auto* celebration = Content()->GetComponent<WinnerCelebration>();
    ASSERT_NE(celebration, nullptr);
    EXPECT_TRUE(celebration->Playing());
    EXPECT_EQ(Plays("celebration"), 1);
    // Two seconds outlast the celebration, so what follows looks at the crown at rest and not
    // halfway through its movement.
    Wait(2);
    EXPECT_FALSE(celebration->Playing());
    // It rests on the winner's card, over the avatar.
    engine::CanvasRect crown = celebration->crown->GetCanvasRect();
    engine::CanvasRect avatar = RectOf("Ranking/Content/Card 1/Avatar");
    EXPECT_TRUE(celebration->crown->activeInHierarchy());
    EXPECT_NEAR(crown.Center().x, avatar.Center().x, 1);
    EXPECT_GT(crown.Center().y, avatar.Center().y);
    // y grows upwards, so bottom + height is the avatar's top edge: the crown may hang over it or
    // float less than 10 above it.
    EXPECT_LT(crown.bottom, avatar.bottom + avatar.height + 10);
    // Counted again after the wait, because the end of the animation must not start the fanfare a
    // second time.
    EXPECT_EQ(Plays("celebration"), 1);
}

TEST_F(Ending, TheCardIsAsTallAsTheSeatsItRanksWithNoGapBelowThem) {
    // Indexed by the number of seats, so slots 0 and 1 stay unused.
    float heights[5] = {};
    for (int seats : {2, 3, 4}) {
        SCOPED_TRACE(seats);
        // Each pass leaves the finished match by way of the start scene, so no ranking of the
        // previous seat count is measured.
        engine.LoadSceneNow(scenes::kStart);
        Start(SelectedGameMode::Offline, seats, /*bots=*/true);
        game->ShowWonUI();
        engine::CanvasRect content = Content()->GetCanvasRect();
        heights[seats] = content.height;
        engine::CanvasRect last = RectOf("Ranking/Content/Card " + std::to_string(seats));
        engine::CanvasRect rank = RectOf("Ranking/Content/YourRank");
        // The gap runs from the bottom edge of the last card down to the top edge of the rank
        // line.
        EXPECT_LT(last.bottom - (rank.bottom + rank.height), 60) << "the rank line follows the last card";
        // Everything inside the card, and the card on a wide screen's height too.
        EXPECT_LE(content.height, 1080);
        // Only the vertical extent is checked: the title is the part nearest the top edge and the
        // buttons must not hang out below.
        for (const char* part : {"Title", "PlayAgain", "Menu"}) {
            engine::CanvasRect r = RectOf(std::string("Ranking/Content/") + part);
            EXPECT_GE(r.bottom, content.bottom) << part;
            EXPECT_LE(r.bottom + r.height, content.bottom + content.height) << part;
        }
    }
    // Strictly growing heights rule out a card of one fixed size that leaves room for four seats.
    EXPECT_LT(heights[2], heights[3]);
    EXPECT_LT(heights[3], heights[4]);
}

TEST_F(Ending, PlayAgainStartsTheSameMatchAfreshBesideTheMenuButton) {
    Start(SelectedGameMode::Offline, 3);
    std::vector<std::string> ids;
    for (auto* seat : game->orderedOfflinePlayerControllers) ids.push_back(seat->GetUserId());
    // A score other than zero, so the check for zeros at the end proves a reset.
    Panel(Seat(1))->PlayerScore = 90;
    game->ShowWonUI();
    engine.Step(1.0 / 60);
    EXPECT_LT(RectOf("Ranking/Content/PlayAgain").left, RectOf("Ranking/Content/Menu").left);
    // The hit test shows that nothing covers the button's centre, which is where the click below
    // lands.
    engine::Object* hit = engine.input().HitTest(engine, RectOf("Ranking/Content/PlayAgain").Center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "PlayAgain");
    // Taken before the click, so that a rise proves a new load; the name of the active scene would
    // not tell one load from another.
    auto loads = engine.ScenesLoaded();
    engine.input().ClickAt(RectOf("Ranking/Content/PlayAgain").Center());
    RunUntil([&] { return engine.ScenesLoaded() > loads; }, 2);
    // The old pointer belongs to the scene that was replaced, so it is renewed before anything
    // reads the match again.
    game = OfflineGameplay::instance;
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    RunUntil([&] { return game->GetCurrentPlayer() != nullptr; }, 10);
    std::vector<std::string> again;
    for (auto* seat : game->orderedOfflinePlayerControllers) again.push_back(seat->GetUserId());
    // The lists are compared in order: the same players must also sit in the same seats.
    EXPECT_EQ(again, ids);
    EXPECT_FALSE(game->gameover);
    for (auto* seat : game->OfflinePlayerControllers) EXPECT_EQ(Panel(seat)->PlayerScore, 0);
}

TEST_F(Ending, InARoomOfTheServiceThereIsNoPlayAgain) {
    JoinAsSecondPlayer(SelectedGameMode::Classic,
                       {{0, false, "Ana", "A"}, {1, false, "Me", "M"}},
                       {{"SelectedMode", "classic"}, {"NumberOfPlayers", 2}});
    Wait(0.5);
    game->ShowWonUI();
    engine::room::RoomClient::Instance().ReceiveMatchEnd({{0, 1}, {0, 0}, ""});
    Wait(0.1);
    ASSERT_TRUE(engine.Find("Ranking/Content")->activeSelf());
    EXPECT_FALSE(engine.Find("Ranking/Content/PlayAgain")->activeSelf());
    EXPECT_TRUE(engine.Find("Ranking/Content/Menu")->activeSelf());
}
