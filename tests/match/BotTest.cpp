#include "common/MatchFixture.h"
#include "turn/BoardModel.h"
#include "turn/BotController.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
// This player against one computer seat.
struct Bot : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2, /*bots=*/true);
        human = Seat(0);
        bot = Seat(1);
        GameManager::Instance().BotWinLogic = 1;  // every roll is a steering candidate
    }
    std::vector<int> Steer() {
        std::vector<int> moves{99};
        EXPECT_TRUE(BotController::Instance().CalculateBotAndSendMove(bot->pawns, moves));
        return moves;
    }
    // The bot's board as the rules see it, the bot to choose.
    rules::Match Board(int held) {
        rules::Match m = BoardModel::Of(*game);
        m.SetTurn(game->SharedIndexOf(bot), rules::Phase::AwaitChoice, held);
        return m;
    }
    // Puts a human pawn on the cell `index` of the bot's path.
    PawnController* Target(int pawn, int index) {
        PawnController* p = Pawn(human, pawn);
        Place(p, SameCell(human, bot, index));
        return p;
    }
    OfflinePlayerController* human = nullptr;
    OfflinePlayerController* bot = nullptr;
};
}  // namespace

TEST_F(Bot, SteeringListsTheDistancesToLoneOpponents) {
    // Two lone opponents ahead of two pawns; each pawn lists both distances.
    Place(Pawn(bot, 0), 10);
    Place(Pawn(bot, 1), 12);
    Target(0, 14);
    Target(1, 16);
    EXPECT_EQ(Steer(), (std::vector<int>{4, 6, 2, 4}));
}

TEST_F(Bot, BasePawnsLookAtTheFirstSixCellsAndCannotUseWhatTheyFind) {
    Target(0, 2);  // the third cell of the bot's path
    ASSERT_FALSE(Pawn(bot, 0)->path[2]->isProtectedPlace);
    EXPECT_EQ(Steer(), (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(Bot, ProtectedCellsAndPairsNeverSteer) {
    Place(Pawn(bot, 0), 3);
    Target(0, 8);  // the star cell
    Target(1, 6);
    Target(2, 6);  // a pair
    EXPECT_TRUE(Steer().empty());
    Target(3, 5);  // lone: two from the pawn on the board, six from the base for the other three
    EXPECT_EQ(Steer(), (std::vector<int>{2, 6, 6, 6}));
    GameManager::Instance().BotWinLogic = 0;  // not a valid divisor: no steering, no crash
    EXPECT_TRUE(Steer().empty());
    EXPECT_TRUE(log.HasError("BotWinLogic must be at least 1"));
}

TEST_F(Bot, ItRollsTheKillAndTakesIt) {
    PawnController* hunter = Pawn(bot, 0);
    Place(hunter, 20);
    Place(Pawn(bot, 1), 30);
    PawnController* prey = Target(0, 23);
    ASSERT_FALSE(hunter->path[23]->isProtectedPlace);
    std::vector<int> rolls;
    game->onDiceRotateCallback += [&](int v, OfflinePlayerController* s) {
        if (s == bot) rolls.push_back(v);
    };
    human->ClearAllAndSwitchTurn();  // hand the dice on
    RunUntil([&] { return !rolls.empty(); }, 5);
    EXPECT_EQ(rolls[0], 3);
    RunUntil([&] { return prey->GetCurrentCell() == nullptr; }, 5);
    EXPECT_EQ(hunter->GetCurrentIndex(), 23);
}

TEST_F(Bot, OnASixItMovesThePawnOnTheBoardRatherThanLeaveTheBase) {
    PawnController* runner = Pawn(bot, 2);
    Place(runner, 6);
    std::vector<int> moved;
    for (int i = 0; i < 4; ++i) Pawn(bot, i)->onPawnClickCallback += [&moved, i](int) { moved.push_back(i); };
    // The choice step alone, with the turn and the value held: every pawn can move a six.
    game->_currentPlayerTurn = bot;
    bot->_movesInTheList = 6;
    bot->StartCoroutine(bot->SendMovesToPawn());
    EXPECT_TRUE(moved.empty()) << "the computer thinks for a moment";
    RunUntil([&] { return !moved.empty(); }, 1);
    EXPECT_EQ(moved, std::vector<int>{2});
    EXPECT_TRUE(log.Has("Highest Point Count1   Highest Point is 10"));
    RunUntil([&] { return !runner->isPawnMoving; }, 3);
    EXPECT_EQ(runner->GetCurrentIndex(), 12);
}

TEST_F(Bot, HighestLandingValueRanksKillOverHomeOverProtectedOverPlain) {
    PawnController* p = Pawn(bot, 0);
    Place(p, 50);
    p->_availableMoveForThisPawn = {1, 6, 3};  // home column, home cell (56), home column
    EXPECT_EQ(p->GetHighestMoveValue(), 30);
    EXPECT_EQ(p->_possibleHighestPointMove, 6);
    Place(p, 2);
    Target(1, 5);
    p->_availableMoveForThisPawn = {4, 3, 6, 3};  // plain, kill, star (8), kill again
    EXPECT_EQ(p->GetHighestMoveValue(), 40);
    EXPECT_EQ(p->_possibleHighestPointMove, 3);  // the first value that gives the best
    // In the base a pawn scores nothing, and then moves by its first value.
    PawnController* waiting = Pawn(bot, 1);
    waiting->_availableMoveForThisPawn = {6};
    EXPECT_EQ(waiting->GetHighestMoveValue(), 0);
    EXPECT_EQ(waiting->_possibleHighestPointMove, -1);
}

TEST_F(Bot, TheLandingValuesOfTheScenesBoardRankKillOverHomeOverProtectedOverPlain) {
    Target(1, 5);
    struct Case {
        int at, value, expected;  // pawn 0 on `at`; -1: pawn 1, in the base
    } cases[] = {
        {50, 1, 10},  // the home column
        {50, 6, 30},  // the home cell (56)
        {2, 4, 10},   // plain
        {2, 3, 40},   // the lone opponent
        {2, 6, 20},   // the star (8)
        {-1, 6, 0},   // in the base a pawn scores nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " by " + std::to_string(c.value));
        if (c.at >= 0) Place(Pawn(bot, 0), c.at);
        rules::Match m = Board(c.value);
        EXPECT_EQ(m.LandingValue(m.Turn(), c.at >= 0 ? 0 : 1, c.value), c.expected);
    }
}
