/*
 * Checks who sits where and who moves when a match begins. Each test starts a match through the
 * fixture and reads the controllers back. Two lists matter: OfflinePlayerControllers starts with
 * the local player, while orderedOfflinePlayerControllers is sorted by user id, and the turn index
 * counts in the second. The tests also cover the clock and screen positions for each seat count,
 * and the delay before the start.
 */
#include "common/MatchFixture.h"
#include "platform/ui/Button.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
struct Seating : MatchFixture {
    static std::vector<std::string> Ids(const std::vector<OfflinePlayerController*>& seats) {
        std::vector<std::string> ids;
        for (auto* s : seats) ids.push_back(s->GetUserId());
        return ids;
    }
};
}  // namespace

TEST_F(Seating, TheLocalPlayerSitsFirstAndTheSharedOrderIsByUserId) {
    StartWith(SelectedGameMode::Offline,
              {{0, false, "Dee", "D"}, {1, false, "Cy", "C"}, {2, false, "Ann", "A"}, {3, false, "Bo", "B"}}, "C");
    // Cy is moved to the front and the others keep the order of their records: Dee (0), Ann (2),
    // Bo (3). Turning the table round to start at Cy would give C, A, B, D instead.
    EXPECT_EQ(Ids(game->OfflinePlayerControllers), (std::vector<std::string>{"C", "D", "A", "B"}));
    EXPECT_EQ(Ids(game->orderedOfflinePlayerControllers), (std::vector<std::string>{"A", "B", "C", "D"}));
    // This device is the master: its own seat moves first.
    EXPECT_EQ(Current()->GetUserId(), "C");
    // C is third in A, B, C, D, hence 2, although the same seat is number 0 in the local order.
    EXPECT_EQ(game->_currentPlayerTurnIndex, 2);
    EXPECT_EQ(log.Count("Now    Cy   Turn"), 1);
    // Seat numbers of the records go to the pawns as their owner.
    EXPECT_EQ(Seat(0)->pawns[3]->playerIndex, 1);
    EXPECT_EQ(Seat(0)->pawns[3]->pawnIndex, 3);
    // The first turn travelled as the set-turn event.
    auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].code, 22);
    EXPECT_EQ(engine::room::GetText(*sent[0].content, "turn"), "C");
}

TEST_F(Seating, SeatCountsDecideTheControllersAndTheClock) {
    struct Case {
        int seats;
        std::vector<int> used;  // screen positions in use
        double clock;
    };
    // Two players sit at positions 0 and 2, leaving 1 free, and the clock does not grow with the
    // seat count: three seats get the longest.
    for (const Case& c : {Case{2, {0, 2}, 480}, Case{3, {0, 1, 2}, 900}, Case{4, {0, 1, 2, 3}, 600}}) {
        SCOPED_TRACE(c.seats);
        engine.LoadSceneNow(scenes::kStart);
        Start(SelectedGameMode::Offline, c.seats);
        auto* canvas = engine.Find("Canvas");
        ASSERT_EQ(game->OfflinePlayerControllers.size(), c.used.size());
        for (std::size_t i = 0; i < c.used.size(); ++i)
            EXPECT_EQ(game->OfflinePlayerControllers[i]->gameObject()->name(), "Seat " + std::to_string(c.used[i]));
        for (int p = 0; p < 4; ++p) {
            bool used = std::find(c.used.begin(), c.used.end(), p) != c.used.end();
            EXPECT_EQ(canvas->Find("Panel " + std::to_string(p))->activeSelf(), used) << p;
            EXPECT_EQ(canvas->Find("Board/Pawn " + std::to_string(p) + ".0")->activeSelf(), used) << p;
        }
        EXPECT_EQ(game->timer, c.clock);
    }
}

TEST_F(Seating, ASecondOfflineMatchStartsWithAFullClock) {
    Start(SelectedGameMode::Offline, 4);
    Wait(200);  // offline mode stays on after this match
    engine.LoadSceneNow(scenes::kStart);
    Start(SelectedGameMode::Offline, 4);
    Wait(1);
    // A four-seat clock is 600, so the value must be above 590. One carried over from the first
    // match would be lower by some 200 seconds.
    EXPECT_GT(game->_timerDecrementValue, game->timer - 10);
}

TEST_F(Seating, APrivateRoomStartsAtOnceOtherMatchesAfterThreeSeconds) {
    Start(SelectedGameMode::Offline, 2);
    EXPECT_NEAR(engine.time(), 3.0, 0.05);
    EXPECT_FALSE(game->waitingForPlayersPanel->activeSelf());

    engine.LoadSceneNow(scenes::kStart);
    GameManager::Instance().PrivateRoomSelected = true;
    // Engine time runs on from the first match, so the delay is measured as a difference.
    double before = engine.time();
    StartWith(SelectedGameMode::Offline, {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}}, "A");
    EXPECT_LT(engine.time() - before, 0.1);
}

TEST_F(Seating, TheTurnSkipsSeatsThatCannotPlay) {
    StartWith(SelectedGameMode::Offline,
              {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}, {2, false, "Cy", "C"}, {3, false, "Dee", "D"}}, "B");
    ASSERT_EQ(Current()->GetUserId(), "B");
    // Index 2 in the order by user id. After B the turn would come to C; with C unable to play it
    // must go on to D.
    game->orderedOfflinePlayerControllers[2]->canPlayTheGame = false;  // C
    Current()->ClearAllAndSwitchTurn();
    RunUntil([&] { return Current()->GetUserId() != "B"; }, 2);
    EXPECT_EQ(Current()->GetUserId(), "D");
    // Only the seat with the turn may roll.
    for (auto* seat : game->OfflinePlayerControllers)
        EXPECT_EQ(Panel(seat)->GetDice()->interactable, seat == Current()) << seat->GetUserId();
}
