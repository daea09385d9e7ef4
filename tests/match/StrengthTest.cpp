#include <set>

#include "common/MatchFixture.h"
#include "turn/BotController.h"

using namespace crossrace;
using testing_support::MatchFixture;

namespace {
// This player against one computer seat, whose strength each case sets.
struct Strength : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        Start(SelectedGameMode::Offline, 2, /*bots=*/true);
        human = Seat(0);
        bot = Seat(1);
        GameManager::Instance().BotWinLogic = 1;  // a Normal computer would steer every roll
    }
    // The computer's choice for this value, with the movable pawns found as a roll finds them.
    PawnController* Choice(BotStrength strength, int value) {
        bot->botStrength = strength;
        bot->_movesInTheList = value;
        bot->_moveablePawn.clear();
        for (PawnController* p : bot->pawns) {
            p->_availableMoveForThisPawn.clear();
            if (p->PawnCanMove(value)) bot->_moveablePawn.push_back(p);
        }
        return BotController::Instance().ChoosePawn(*bot);
    }
    // Puts the human's first pawn on the cell `index` of the bot's path.
    void Opponent(int index) { Place(Pawn(human, 0), SameCell(human, bot, index)); }
    OfflinePlayerController* human = nullptr;
    OfflinePlayerController* bot = nullptr;
};
}  // namespace

// A lone opponent three cells ahead: the Normal computer rolls that three
// whenever it steers; Easy and Hard roll fair dice whatever lies ahead.
TEST_F(Strength, OnlyTheNormalComputerSteersItsRolls) {
    Place(Pawn(bot, 0), 14);
    Opponent(17);
    ASSERT_FALSE(Pawn(bot, 0)->path[17]->isProtectedPlace);
    for (BotStrength strength : {BotStrength::Normal, BotStrength::Easy, BotStrength::Hard}) {
        bot->botStrength = strength;
        std::set<int> rolled;
        engine::Subscription rolls = game->onDiceRotateCallback += [&](int v, OfflinePlayerController* s) {
            if (s == bot) rolled.insert(v);
        };
        for (int i = 0; i < 120; ++i) bot->DoBotDiceRoll();  // not stepped: nothing lands
        rolls.Release();
        if (strength == BotStrength::Normal)
            EXPECT_EQ(rolled, std::set<int>{3});
        else
            EXPECT_EQ(rolled, (std::set<int>{1, 2, 3, 4, 5, 6})) << ToString(strength);
    }
}

TEST_F(Strength, EasyMovesAnyMovablePawnEvenPastAKill) {
    Place(Pawn(bot, 0), 14);
    Place(Pawn(bot, 1), 40);
    Opponent(17);
    std::set<int> chosen;
    for (int i = 0; i < 60; ++i) chosen.insert(Choice(BotStrength::Easy, 3)->pawnIndex);
    EXPECT_EQ(chosen, (std::set<int>{0, 1}));
    Place(Pawn(bot, 1), 55);  // this one cannot move a three
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Choice(BotStrength::Easy, 3), Pawn(bot, 0));
}

TEST_F(Strength, HardWeighsCapturesHomeAndTheRiskToItsLonePawns) {
    struct Case {
        const char* what;
        int first, second;  // the bot's first two pawns on its path, -1 in the base
        int opponent;       // the human pawn, as a cell of the bot's path
        bool opponentSteers;
        int value;
        int expected;  // pawn index
    };
    const Case cases[] = {
        // More pawns on the board give later rolls more to choose from.
        {"brings a pawn out with a six rather than run on alone", 30, -1, 45, false, 6, 1},
        {"sends the lone opponent back", 14, 40, 17, false, 3, 0},
        {"brings a pawn home", 53, 20, 45, false, 3, 0},
        // Three cells ahead of a steering computer a lone pawn is hit more often than not;
        // seven ahead only a six and then a one can reach it.
        {"takes the pawn the opponent would hit out of reach", 20, 40, 17, true, 4, 0},
        {"does not walk past the steering computer into its reach", 15, 40, 17, true, 4, 1},
    };
    for (const Case& c : cases) {
        Place(Pawn(bot, 0), c.first);
        if (c.second >= 0) Place(Pawn(bot, 1), c.second);
        Opponent(c.opponent);
        human->isBot = c.opponentSteers;  // read as a Normal computer by the model only
        for (int i : {c.first, c.second, c.first + c.value, c.second + c.value}) {
            if (i < 0) continue;
            ASSERT_FALSE(Pawn(bot, 0)->path[static_cast<std::size_t>(i)]->isProtectedPlace) << c.what << " " << i;
        }
        PawnController* choice = Choice(BotStrength::Hard, c.value);
        ASSERT_NE(choice, nullptr) << c.what;
        EXPECT_EQ(choice->pawnIndex, c.expected) << c.what;
        human->isBot = false;
    }
}
