#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "app/Autopilot.h"
#include "common/MatchFixture.h"
#include "hud/ErrorPanelController.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"
#include "webapi/CurrentRoomInfoController.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct MatchEnd : MatchFixture {
    // Entry i goes to Seat(i); seats past the end of the list keep the score they had. The field
    // is written directly, so UpdatePlayerScore and its floor at zero play no part.
    void SetScores(std::vector<int> scores) {
        for (std::size_t i = 0; i < scores.size(); ++i) Panel(Seat(int(i)))->PlayerScore = scores[i];
    }
    // Three pawns home already; the fourth walks the last two cells.
    void BringTheLastPawnHome(OfflinePlayerController* seat) {
        // Placing a pawn on cell 56 is not enough: the CheckPawnReachedHome call is what pays its
        // 56 points, 168 for the three.
        for (int i = 0; i < 3; ++i) {
            Place(Pawn(seat, i), 56);
            Pawn(seat, i)->CheckPawnReachedHome();
        }
        // 54 + 2 = 56, an exact landing. Roll names no seat, so the seat passed in has to be the
        // one on turn; callers pass Current().
        Place(Pawn(seat, 3), 54);
        Roll(2);
        RunUntil([&] { return game->gameover; }, 3);
    }
    // Names in ranking order, best first. Hidden cards are skipped because the ranking has more
    // cards than a two-seat match fills.
    std::vector<std::string> CardNames() {
        std::vector<std::string> names;
        for (auto* card : game->wonUI->wonPlayerCards)
            if (card->gameObject()->activeSelf()) names.push_back(card->playerNameText->text);
        return names;
    }
};
}  // namespace

TEST_F(MatchEnd, TheRankingIsByScoreAndEqualScoresKeepTheSharedOrder) {
    Start(SelectedGameMode::Offline, 4, /*bots=*/true);
    // Seat 1 leads with 200 and seat 3 is last with 80; seats 0 and 2 tie at 120, so only the tie
    // rule can order them.
    SetScores({120, 200, 120, 80});
    game->ShowWonUI();
    // This device's seat 0 ("you") ties with the computer's seat 2 ("_Bot…"),
    // whose user id comes first.
    EXPECT_EQ(CardNames(), (std::vector<std::string>{Seat(1)->myPlayer, Seat(2)->myPlayer, Seat(0)->myPlayer,
                                                     Seat(3)->myPlayer}));
    EXPECT_EQ(game->wonUI->wonPlayerCards[1]->pointsText->text, "120");
    // The index counts from zero and the shown rank from one: index 2 in the log is rank 3 on
    // screen.
    EXPECT_EQ(game->wonUI->rankText->text, "Your Rank : 3");
    EXPECT_EQ(game->wonUI->prizeAmountText->text, "YOU Got : 0");  // no stake, no empty prize
    // Third place counts as a loss, and the win count stays untouched.
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);
    EXPECT_EQ(engine::Preferences::GetInt("win"), 0);
    EXPECT_TRUE(log.Has("My Index is 2"));
}

TEST_F(MatchEnd, ResultsAreRecordedAndTheFirstDateOnce) {
    Start(SelectedGameMode::Offline, 2);
    // A fixed clock makes the saved date predictable. It is replaced after the first result, so a
    // date written again would differ.
    game->wonUI->now = [] { return std::time_t(1798000000); };
    struct Case {
        int rank;
        int wins, losses;
        const char* line;
    };
    // The counts build up from case to case: index 0 adds a win (1 and 0), index 2 a loss (1 and
    // 1), and -1, a player without a place, another loss (1 and 2). The shown rank is index + 1,
    // hence 0 for -1.
    const Case cases[] = {{0, 1, 0, "Your Rank : 1"}, {2, 1, 1, "Your Rank : 3"}, {-1, 1, 2, "Your Rank : 0"}};
    for (const Case& c : cases) {
        game->wonUI->SetMyWonInfo(c.rank, "0");
        EXPECT_EQ(game->wonUI->rankText->text, c.line);
        EXPECT_EQ(game->wonUI->prizeAmountText->text, "YOU Got : 0");
        EXPECT_EQ(engine::Preferences::GetInt("win"), c.wins);
        EXPECT_EQ(engine::Preferences::GetInt("loss"), c.losses);
        game->wonUI->now = [] { return std::time_t(1899000000); };  // later results keep the first date
    }
    EXPECT_EQ(engine::Preferences::GetString("firsttime"), "yes");
    // The expected text comes from the same formatter, so this check holds in whatever time zone
    // the test runs.
    EXPECT_EQ(engine::Preferences::GetString("date"), WonUIController::GeneralDateTime(1798000000));
    // The largest int: one more win would overflow a signed count, which is undefined behaviour.
    engine::Preferences::SetInt("win", 2147483647);
    game->wonUI->SetMyWonInfo(0, "0");
    EXPECT_EQ(engine::Preferences::GetInt("win"), 2147483647) << "a count at its largest stays there";
}

TEST(GeneralDateTime, MonthDayYearAndTwelveHourClock) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With the zone set to UTC the result does not depend on the machine. 1798000000 is 16000
    // seconds after midnight, which is 4:26:40; the seconds are dropped, not rounded.
    EXPECT_EQ(WonUIController::GeneralDateTime(1798000000), "12/23/2026 4:26 AM");
    // 40000 seconds after the first case, or 11:06:40 later: 15:33:20, shown as 3:33 PM.
    EXPECT_EQ(WonUIController::GeneralDateTime(1798040000), "12/23/2026 3:33 PM");
    // Exactly midnight: hour 0 has to appear as 12, not as 0.
    EXPECT_EQ(WonUIController::GeneralDateTime(1797984000), "12/23/2026 12:00 AM");
}

// The top bar's prize stands beside the title, not across it.
TEST_F(MatchEnd, ThePrizeInTheTopBarKeepsClearOfTheTitle) {
    Start(SelectedGameMode::Classic, 2, /*bots=*/true);
    auto title = engine.Find("TopBar/Title")->GetCanvasRect();
    auto prize = engine.Find("TopBar/Prize")->GetCanvasRect();
    // Two rectangles are apart as soon as one ends before the other begins on either axis.
    // Touching edges count as apart, hence >= and not >.
    bool apart = prize.left >= title.left + title.width || title.left >= prize.left + prize.width ||
                 prize.bottom >= title.bottom + title.height || title.bottom >= prize.bottom + prize.height;
    EXPECT_TRUE(apart) << "title from " << title.left << " to " << title.left + title.width << ", prize from "
                       << prize.left << " to " << prize.left + prize.width;
}

// A paid online match: the pool is the stakes paid in, one per seat, and
// only the winner is paid.
TEST_F(MatchEnd, PrizesComeFromThePrizeTableAndTheLastPlaceGetsNothing) {
    struct Case {
        float stake;
        std::vector<NumberOfPlayersAndIsBot> seats;
        const char* prize;
    };
    const Case cases[] = {
        {10, {{0, false, "Ana", "A"}, {1, false, "Me", "M"}}, "16 coins"},
        {5, {{0, false, "Ana", "A"}, {1, false, "Me", "M"}, {2, false, "Rae", "R"}}, "12 coins"},
    };
    // The relay ranks the seats (shared order: Ana 0, Me 1, Rae 2); this device sits first on screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        const int seats = int(c.seats.size());
        std::vector<std::int32_t> points(c.seats.size(), 5);
        auto play = [&](std::vector<std::int32_t> ranking) {
            TempGameManager::instance->betAmount = c.stake;
            JoinAsSecondPlayer(SelectedGameMode::Classic, c.seats,
                               {{"SelectedMode", "Classic"}, {"NumberOfPlayers", seats}});
            Wait(0.5);
            auto* table = engine.FindObjectOfType<CurrentRoomInfoController>(true);
            ASSERT_TRUE(table->Paid());
            EXPECT_EQ(table->priceText[0]->text, c.prize);
            EXPECT_EQ(table->prize->text, c.prize);
            engine::room::RoomClient::Instance().ReceiveMatchEnd({ranking, points, ""});
            Wait(0.1);
        };

        std::vector<std::int32_t> othersFirst{0};
        if (seats == 3) othersFirst.push_back(2);
        othersFirst.push_back(1);
        play(othersFirst);
        EXPECT_EQ(game->wonUI->wonPlayerCards[0]->prizeAmount->text, c.prize);
        EXPECT_EQ(game->wonUI->wonPlayerCards[1]->prizeAmount->text, "0 coins");
        EXPECT_TRUE(game->wonUI->wonPlayerCards[1]->prizeAmount->gameObject()->activeSelf());
        EXPECT_FALSE(game->wonUI->wonPlayerCards[3]->gameObject()->activeSelf());
        EXPECT_EQ(game->winamount, "0 coins");
        EXPECT_EQ(game->wonUI->prizeAmountText->text, "YOU Got : 0 coins");
        EXPECT_TRUE(game->wonUI->prizeAmountText->gameObject()->activeSelf());
        engine.LoadSceneNow(scenes::kStart);

        std::vector<std::int32_t> meFirst{1, 0};
        if (seats == 3) meFirst.push_back(2);
        play(meFirst);
        EXPECT_EQ(game->winamount, c.prize);
        EXPECT_EQ(game->wonUI->prizeAmountText->text, std::string("YOU Got : ") + c.prize);
        engine.LoadSceneNow(scenes::kStart);
    }
}

TEST(PrizeTable, EightyPercentOfTheStakesPaidInToTheWinner) {
    struct Case {
        float stake;
        int seats, prize;
    };
    for (auto c : {Case{10, 2, 16}, Case{10, 4, 32}, Case{5, 3, 12}, Case{0, 4, 0}, Case{12.5f, 2, 20}})
        EXPECT_EQ(CurrentRoomInfoController::WinnerPrize(c.stake, c.seats), c.prize) << c.stake << " x " << c.seats;
}

// Nothing on this device alone shows money, even with the lobby's last stake
// still in the records.
TEST_F(MatchEnd, AFreeMatchShowsNoPrizeTable) {
    for (bool bots : {true, false}) {
        SCOPED_TRACE(bots ? "computer" : "friends");
        engine.LoadSceneNow(scenes::kStart);
        TempGameManager::instance->betAmount = 10;
        GameManager::Instance().isPlayWithBots = false;
        StartWith(SelectedGameMode::Offline, {{0, false, "Me", "M"}, {1, bots, "_Player7", "_Player7"}}, "M");
        auto* table = engine.FindObjectOfType<CurrentRoomInfoController>(true);
        EXPECT_FALSE(table->Paid());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(table->priceText[i]->text, "");
            EXPECT_FALSE(table->priceTextParents[i]->activeSelf());
        }
        EXPECT_EQ(table->prize->text, "");
        SetScores({90, 5});
        game->ShowWonUI();
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(game->wonUI->wonPlayerCards[i]->prizeAmount->gameObject()->activeSelf());
        EXPECT_FALSE(game->wonUI->prizeAmountText->gameObject()->activeSelf());
    }
    EXPECT_FALSE(log.Has("success"));
    EXPECT_EQ(engine::http::Client::Instance().InFlight(), 0u);
}

// OnPlayerWon returns whether this win decides the match. Entry i of the list is the answer
// expected when Seat(i) wins after the seats before it.
TEST_F(MatchEnd, WinsDecideByModeAndSeatCount) {
    struct Case {
        SelectedGameMode mode;
        int seats;
        std::vector<bool> decidedAfterEachWin;
    };
    // With four seats Classic needs two winners and TeamBattle one. In the three-seat Classic case
    // even the third win returns false, so the end of such a match cannot rest on this return
    // value.
    const Case cases[] = {
        {SelectedGameMode::Classic, 4, {false, true}},
        {SelectedGameMode::TeamBattle, 4, {true}},
        {SelectedGameMode::Classic, 3, {false, false, false}},
        {SelectedGameMode::TeamBattle, 3, {false}},
        {SelectedGameMode::Raid, 2, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.mode)) + " " + std::to_string(c.seats));
        // Starts from a clean scene, so that wins reported in the previous case are not counted in
        // this one.
        engine.LoadSceneNow(scenes::kStart);
        Start(c.mode, c.seats, true);
        for (std::size_t i = 0; i < c.decidedAfterEachWin.size(); ++i)
            EXPECT_EQ(game->OnPlayerWon(Seat(int(i))), c.decidedAfterEachWin[i]) << i;
    }
}

TEST_F(MatchEnd, TwoSeatsOneFinishesTheRankingComesOnceFromTurnCompletion) {
    Start(SelectedGameMode::Offline, 2);
    auto* winner = Current();
    BringTheLastPawnHome(winner);
    EXPECT_EQ(log.Count("My Index is 0"), 1);
    // The match is already over here. A further completed turn must not rank again, because
    // showing the ranking also records results.
    game->OnTurnCompleted();
    EXPECT_EQ(log.CountPrefix("My Index is"), 1) << "shown once";
    // The last move's steps are in the ranking's scores.
    EXPECT_EQ(game->wonUI->wonPlayerCards[0]->pointsText->text, std::to_string(4 * 56 + 2));
}

TEST_F(MatchEnd, AfterTheDecidingWinNoTurnRunsOut) {
    Start(SelectedGameMode::TeamBattle, 4, true);  // the first seat home decides
    auto* winner = Current();
    BringTheLastPawnHome(winner);
    ASSERT_TRUE(game->gameover);
    // Turns before the end may have logged timeouts of their own, so the later count is compared
    // with this one and not with zero.
    int timeouts = log.Count("TIME 0");
    Wait(60);  // four turn lengths on the ranking screen
    EXPECT_EQ(log.Count("TIME 0"), timeouts);
    // A deciding win does not pass the turn, so the winner is still the current seat and would be
    // the one put out by a turn timer left running.
    EXPECT_FALSE(winner->stopTheGamePlay);
    EXPECT_FALSE(game->errorPanelController->gameObject()->activeSelf());
}

TEST_F(MatchEnd, TerminateEndsWhenAtMostOneSeatPlaysOrWhenTheClockRunsOut) {
    Start(SelectedGameMode::Terminate, 2, true);
    // Without a pilot this seat would miss its turns and be put out, and the match would end
    // before its clock does.
    engine.CreateObject("Pilot")->AddComponent<app::Autopilot>();  // someone plays this seat
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kTerminateMode);
    // False while both seats still play; the last lines of this test see it become true with one
    // seat left.
    EXPECT_FALSE(game->CheckPlayerWonForTerminateMode());
    // Nobody finishes by bringing pawns home here; the clock ends it at a turn change.
    RunUntil([&] { return game->gameover; }, 480 + 60);
    // The end comes at a turn change, so the time played may go past the timer: the check is "at
    // least", and the run above allows 60 seconds more.
    EXPECT_GE(engine::room::RoomClient::Instance().Time() - game->_startTime, game->timer);
    EXPECT_TRUE(game->wonUI->gameObject()->activeSelf());
    EXPECT_TRUE(Seat(0)->canPlayTheGame && Seat(1)->canPlayTheGame) << "both still played";

    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Terminate, 2, true);  // nobody plays this seat: it misses its way out
    // 120 seconds is far less than the first match was given, so this end comes from the seat
    // being put out and not from the clock.
    RunUntil([&] { return game->gameover; }, 120);
    EXPECT_TRUE(Seat(0)->stopTheGamePlay);
    EXPECT_TRUE(game->CheckPlayerWonForTerminateMode());
}

TEST_F(MatchEnd, AnOpponentLeavingATwoSeatMatchEndsIt) {
    Start(SelectedGameMode::Classic, 2, true);
    auto* other = Seat(1);
    // The leaver is far ahead, 300 to 10. Only if leaving takes its score away can this player
    // come out first.
    Panel(other)->PlayerScore = 300;
    Panel(Seat(0))->PlayerScore = 10;
    game->OnPlayerLeftRoom(other->GetUserId());
    EXPECT_TRUE(game->gameover);
    EXPECT_FALSE(other->canPlayTheGame);
    EXPECT_FALSE(Panel(other)->gameObject()->activeSelf());
    // The departed seat stays in the ranking with nothing.
    EXPECT_EQ(CardNames().size(), 2u);
    EXPECT_EQ(game->wonUI->wonPlayerCards[1]->pointsText->text, "0");
    EXPECT_EQ(game->wonUI->rankText->text, "Your Rank : 1");
}

TEST_F(MatchEnd, LeavingByTheMenuSaysSoLeavingByHomeDoesNot) {
    Start(SelectedGameMode::Classic, 2, true);  // an offline room of its own
    ASSERT_TRUE(engine::room::RoomClient::Instance().InRoom());
    game->menu();
    EXPECT_TRUE(game->loader->activeSelf());
    Wait(0.1);
    EXPECT_TRUE(game->gameover);
    EXPECT_EQ(game->errorPanelController->reasonText->text, "You Quit the Match");
    // The player said so once: the notice asks for no OK and goes on to the menu by itself.
    EXPECT_FALSE(game->errorPanelController->closeButton->activeSelf());
    Wait(ErrorPanelController::QuitNoticeSeconds - 0.2);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    Wait(0.3);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);

    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Classic, 2, true);
    game->OnClick_HomeBtn();
    Wait(0.1);
    EXPECT_TRUE(game->gameover);
    EXPECT_FALSE(game->errorPanelController->gameObject()->activeSelf());
}

// Friendship needs both sides: the player who quits a running online match
// remembers the others as well, or the one who stayed waits for them for good.
TEST_F(MatchEnd, QuittingARunningOnlineMatchStillRemembersTheOtherPlayers) {
    Start(SelectedGameMode::Classic, 2, true);
    std::vector<std::string> remembered;
    engine::Subscription heard = OfflineGameplay::OnlineMatchFinished += [&](const auto& players) {
        for (const auto& p : players) remembered.push_back(p.first);
    };
    game->menu();
    Wait(0.1);
    heard.Release();
    EXPECT_EQ(game->errorPanelController->reasonText->text, "You Quit the Match");
    EXPECT_NE(std::find(remembered.begin(), remembered.end(), Seat(1)->GetUserId()), remembered.end());
}

// The ranking's Menu button in a room (every online match) leaves the room
// and then goes to the menu, instead of showing the loader for good.
TEST_F(MatchEnd, TheRankingsMenuInARoomGoesToTheMenu) {
    Start(SelectedGameMode::Classic, 2, true);
    ASSERT_TRUE(engine::room::RoomClient::Instance().InRoom());
    SetScores({90, 5});
    game->ShowWonUI();
    // The same call that brings up the quit message in a running match. With the ranking already
    // shown it has to reach the menu without a panel to close.
    game->menu();
    Wait(0.1);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
}

TEST_F(MatchEnd, TheMatchClockStopsWhenTheMatchEnds) {
    struct Case {
        const char* name;
        SelectedGameMode mode;
        std::function<void(OfflineGameplay*)> end;
        double watched;  // seconds the board stays to be watched
    };
    const Case cases[] = {
        {"ranking", SelectedGameMode::Offline, [](OfflineGameplay* g) { g->ShowWonUI(); }, 30},
        // Leaves its room: the quit notice, then the menu by itself.
        {"quit", SelectedGameMode::Classic, [](OfflineGameplay* g) { g->menu(); }, 1},
        {"clock of Terminate", SelectedGameMode::Terminate, [](OfflineGameplay* g) { g->ShowWonUI(); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.LoadSceneNow(scenes::kStart);
        Start(c.mode, 2, /*bots=*/true);
        Wait(5);
        c.end(game);
        Wait(0.1);
        ASSERT_TRUE(game->gameover);
        auto* clock = engine.Find("Clock")->GetComponent<engine::Text>();
        std::string shown = clock->text;
        double played = game->_timerIncrementValue;
        EXPECT_GE(played, 5);
        Wait(c.watched);
        EXPECT_EQ(game->_timerIncrementValue, played);
        EXPECT_EQ(clock->text, shown);
    }
}

TEST_F(MatchEnd, BeingPutOutIsALossAtOnceAndTheRankingAddsNone) {
    Start(SelectedGameMode::Offline, 4);  // four friends, nobody plays
    auto* me = Seat(0);
    // Nobody rolls for seat 0, so its missed turns put it out while the others' match goes on.
    RunUntil([&] { return me->stopTheGamePlay; }, 300);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1) << "counted when it happens: the player may leave now";
    EXPECT_EQ(engine::Preferences::GetString("firsttime"), "yes");
    RunUntil([&] { return game->gameover; }, 300);
    // A seat that was put out has no place, which shows as rank 0. Its loss is already counted, so
    // the ranking must not bring it to 2.
    EXPECT_EQ(game->wonUI->rankText->text, "Your Rank : 0");
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);
    EXPECT_EQ(engine::Preferences::GetInt("win"), 0);
}

TEST_F(MatchEnd, LeavingARunningMatchIsALossLeavingTheRankingIsNot) {
    Start(SelectedGameMode::Offline, 2, /*bots=*/true);
    engine.Find("LeaveChoice")->SetActive(true);
    engine.Find("LeaveChoice/Card/Leave")->GetComponent<engine::Button>()->Click();
    Wait(0.05);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);

    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Offline, 2, /*bots=*/true);
    SetScores({90, 5});
    game->ShowWonUI();
    game->menu();  // the ranking's Menu button
    Wait(0.05);
    EXPECT_EQ(engine::Preferences::GetInt("win"), 1);
    // Still the one loss from the first half: this match added a win, and leaving its ranking
    // added nothing.
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 1);
}

TEST_F(MatchEnd, PlayAgainStartsTheMatchClockAfresh) {
    for (auto mode : {SelectedGameMode::Offline, SelectedGameMode::Terminate}) {
        SCOPED_TRACE(ToString(mode));
        engine.LoadSceneNow(scenes::kStart);
        Start(mode, 2, /*bots=*/true);
        // Long enough to tell the matches apart: a start time carried over would show 100 seconds
        // or more, well above the limit of 10 below.
        Wait(100);
        game->ShowWonUI();
        game->OnClick_PlayAgain();
        Wait(0.05);
        // Playing again creates a new match, so the fixture's pointer has to be set anew; the old
        // one still means the finished match.
        game = OfflineGameplay::instance;
        // There is no current player until the first turn begins, so the clock is read only after
        // that.
        RunUntil([&] { return game->GetCurrentPlayer() != nullptr; }, 10);
        Wait(1);
        EXPECT_LT(game->_timerIncrementValue, 10);
        if (mode == SelectedGameMode::Terminate) {
            // Terminate also counts down, so a fresh match must have nearly the whole timer left.
            EXPECT_GT(game->_timerDecrementValue, game->timer - 10);
        }
    }
}
