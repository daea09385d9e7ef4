// An online match as one device sees it when the relay referees: the relay
// gives the turns, draws the dice, plays the computer seats, runs the turn
// clock and ranks the players; this device asks and applies.
#include "common/MatchFixture.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "platform/room/wire/FairDice.h"
#include "platform/ui/Text.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;
namespace wire = engine::room::wire;

namespace {
struct Refereed : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }
    wire::Seed seed{};

    // This device "M" beside "R", the room's master, and with `bot` the
    // computer seat "_Bot1"; shared order M, R, _Bot1. The relay gives M the
    // first turn.
    void Join(SelectedGameMode mode, bool bot = false, const std::string& myName = "Me",
              const std::string& theirName = "Rae") {
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
        engine::room::MatchSeating seats{std::string(ToString(mode)),
                                         {{"M", myName, false}, {"R", theirName, false}},
                                         0,
                                         15,
                                         wire::Commitment(seed)};
        std::vector<NumberOfPlayersAndIsBot> records{{0, false, myName, "M"}, {1, false, theirName, "R"}};
        if (bot) {
            seats.seats.push_back({"_Bot1", "Robo", true});
            records.push_back({2, true, "Robo", "_Bot1"});
        }
        Room().ReceiveSeats(seats);
        JoinAsSecondPlayer(mode, records, {{"StartTime", 0.0}});
        GameManager::Instance().MyName = Room().NickName = myName;
        Wait(3.1);
        Room().Receive({22, Table{{"turn", std::string("M")}}, 0});
        Wait(0.1);
        ASSERT_NE(Current(), nullptr);
        ASSERT_EQ(Current()->GetUserId(), "M");
    }
    OfflinePlayerController* Shared(int i) { return game->orderedOfflinePlayerControllers.at(std::size_t(i)); }
    void RelayRoll(int seat, int value) {
        Room().Receive({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}, 0});
        Wait(0.35);
    }
    void RelayChoice(int seat, int pawn, int value) {
        Room().Receive({23, Table{{"PlayerIndex", seat}, {"ClickedPawn", pawn}, {"MoveValue", value}}, 0});
    }
    void ClickDice() {
        auto* dice = Panel(Current())->GetDice();
        ASSERT_TRUE(dice->IsInteractable());
        engine.input().ClickAt(dice->gameObject()->GetCanvasRect().Center());
        engine.Step(1.0 / 60.0);
    }
    void ClickPawn(PawnController* pawn) {
        ASSERT_TRUE(pawn->_selectionButton->IsInteractable());
        engine.input().ClickAt(pawn->gameObject()->GetCanvasRect().Center());
        Wait(0.05);
    }
    std::vector<std::string> CardNames() {
        std::vector<std::string> names;
        for (auto* card : game->wonUI->wonPlayerCards)
            if (card->gameObject()->activeSelf()) names.push_back(card->playerNameText->text);
        return names;
    }
};
}  // namespace

// A roll or a pawn choice of this device's player is a request; nothing moves
// until the relay sends it back, and then through the same path as everyone's.
// Two players may share a display name: only the user id says whose it is.
TEST_F(Refereed, ALocalRollAndChoiceAreRequestsAppliedWhenTheRelaySendsThemBack) {
    Join(SelectedGameMode::Classic, false, "Sam", "Sam");
    auto* mine = Current();
    Sent();
    ClickDice();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 24);
    EXPECT_EQ(sent[0].content, (Table{{"PlayerIndex", 0}})) << "the relay draws the value";
    Wait(0.5);
    EXPECT_EQ(mine->_movesInTheList, -1);
    EXPECT_FALSE(Panel(mine)->GetDice()->IsInteractable()) << "asked once";

    RelayRoll(0, 6);
    ASSERT_EQ(mine->_moveablePawn.size(), 4u);
    ClickPawn(Pawn(mine, 1));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 23);
    EXPECT_EQ(sent[0].content, (Table{{"PlayerIndex", 0}, {"ClickedPawn", 1}, {"MoveValue", 6}}));
    EXPECT_FALSE(Pawn(mine, 1)->isPawnMoving);
    EXPECT_FALSE(Pawn(mine, 2)->_selectionButton->IsInteractable()) << "chosen once";

    RelayChoice(0, 1, 6);
    Wait(0.05);
    EXPECT_TRUE(Pawn(mine, 1)->isPawnMoving);
    RunUntil([&] { return !Pawn(mine, 1)->isPawnMoving; }, 2);
    EXPECT_EQ(Pawn(mine, 1)->GetCurrentIndex(), 0);

    // The other Sam's pawns: nothing of theirs is asked for from here.
    RelayRoll(0, 3);
    RunUntil([&] { return Current() != mine; }, 5);
    auto* theirs = Current();
    RelayRoll(1, 6);
    Pawn(theirs, 0)->StartCoroutine(Pawn(theirs, 0)->MovePawnBasedOnSelectedNumber(6));
    Wait(0.1);
    for (auto& e : Sent()) EXPECT_NE(e.code, 23) << "a choice for the other Sam's pawn was sent";
}

// Even as the room's master this device gives no turn, starts no clock and
// ends no turn: its countdown shows, the relay's TurnSwitch counts.
TEST_F(Refereed, TheMasterGivesNoTurnSetsNoClockAndEndsNoTurnByItself) {
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = 3;
    Room().ReceiveSeats({"Classic", {{"M", "Me", false}, {"R", "Rae", false}}, 0, 15, wire::Commitment(seed)});
    JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}}, {});
    Room().EnterRoom({}, {{1, "M", "Me", true, false}, {2, "R", "Rae", false, false}});
    ASSERT_TRUE(Room().IsMasterClient());
    Sent();
    Wait(4);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Room().RoomProperties().contains("StartTime"));
    EXPECT_FALSE(game->_startTimer);

    Room().SetRoomProperties({{"StartTime", 5.0}});  // as the relay's property arrives
    Room().Receive({22, Table{{"turn", std::string("M")}}, 0});
    Wait(0.1);
    EXPECT_EQ(game->_startTime, 5.0);
    auto* mine = Current();
    ASSERT_EQ(mine->GetUserId(), "M");
    Wait(15.5);
    EXPECT_EQ(log.Count("TIME 0"), 1);
    EXPECT_EQ(mine->_maxTurns, 3);
    EXPECT_EQ(Current(), mine);
    EXPECT_TRUE(Sent().empty());
    Room().Receive({25, Table{{"PlayerTurn", 0}}, 0});
    Wait(1.2);
    EXPECT_EQ(mine->_maxTurns, 2);
    EXPECT_EQ(Current()->GetUserId(), "R");
}

// No device plays a computer seat; the relay's roll moves a single movable
// pawn by itself on every device, and with several the relay's choice does.
TEST_F(Refereed, ComputerSeatsAreThePlayOfTheRelay) {
    Join(SelectedGameMode::Classic, true);
    auto* bot = Shared(2);
    Room().Receive({22, Table{{"turn", std::string("_Bot1")}}, 0});
    Wait(3);
    ASSERT_EQ(Current(), bot);
    EXPECT_EQ(bot->_movesInTheList, -1) << "nobody here rolls for it";
    EXPECT_FALSE(Panel(bot)->GetDice()->IsInteractable());
    EXPECT_TRUE(Sent().empty());

    Place(Pawn(bot, 2), 10);
    RelayRoll(2, 3);
    EXPECT_TRUE(Pawn(bot, 2)->isPawnMoving) << "the only movable pawn moves at once";
    RunUntil([&] { return !Pawn(bot, 2)->isPawnMoving; }, 2);
    EXPECT_EQ(Pawn(bot, 2)->GetCurrentIndex(), 13);

    Room().Receive({22, Table{{"turn", std::string("_Bot1")}}, 0});
    Wait(0.1);
    RelayRoll(2, 6);
    Wait(1);
    for (auto* pawn : bot->pawns) EXPECT_FALSE(pawn->isPawnMoving) << "it waits for the relay's choice";
    RelayChoice(2, 0, 6);
    Wait(0.05);
    EXPECT_TRUE(Pawn(bot, 0)->isPawnMoving);
    EXPECT_TRUE(Sent().empty());
}

// The ranking shown is the relay's; a device that counted otherwise says so
// in its log. Until the relay's word comes, the board ends and waits.
TEST_F(Refereed, TheRelaysRankingIsShownAndADisagreementIsLogged) {
    struct Case {
        const char* what;
        std::vector<int> ranking, points;
        std::vector<std::string> shown;
        bool logged;
    };
    const Case cases[] = {
        {"agreed", {1, 0}, {50, 120}, {"Rae", "Me"}, false},
        {"ranked otherwise", {0, 1}, {130, 120}, {"Me", "Rae"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.LoadSceneNow(scenes::kStart);
        log.Clear();
        Join(SelectedGameMode::Classic);
        Panel(Shared(0))->PlayerScore = 50;
        Panel(Shared(1))->PlayerScore = 120;
        game->ShowWonUI();
        EXPECT_TRUE(game->gameover);
        EXPECT_TRUE(game->AwaitingRanking());
        EXPECT_FALSE(engine.Find("Ranking/Content")->activeInHierarchy());
        Room().ReceiveMatchEnd({c.ranking, c.points, wire::ToHex(seed)});
        Wait(0.1);
        EXPECT_FALSE(game->AwaitingRanking());
        EXPECT_EQ(CardNames(), c.shown);
        EXPECT_EQ(game->wonUI->wonPlayerCards[0]->pointsText->text, std::to_string(c.points[c.ranking[0]]));
        EXPECT_EQ(log.HasError("This device's ranking [R 120, M 50] differs from the relay's [M 130, R 120]"),
                  c.logged);
    }
}

// At the end the revealed seed must be the commitment's and give every roll
// seen; otherwise the ranking screen and the log say so.
TEST_F(Refereed, TheDiceAreCheckedAgainstTheRevealedSeed) {
    struct Case {
        const char* what;
        bool honestRoll, honestSeed;
        std::string failure;
    };
    const Case cases[] = {
        {"honest", true, true, ""},
        {"a roll the seed does not give", false, true, "roll 1 (seat 0) was"},
        {"another seed", true, false, "SHA-256 of the revealed seed is not the commitment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.LoadSceneNow(scenes::kStart);
        Join(SelectedGameMode::Classic);
        int fair = wire::FairRoll(seed, 0);
        RelayRoll(0, c.honestRoll ? fair : fair % 6 + 1);
        wire::Seed revealed = seed;
        if (!c.honestSeed) revealed[0] ^= 1;
        Room().ReceiveMatchEnd({{0, 1}, {0, 0}, wire::ToHex(revealed)});
        RunUntil([&] { return !game->AwaitingRanking() && game->gameover; }, 5);
        auto* notice = engine.Find("Ranking/DiceCheck");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(game->DiceCheck().rfind(c.failure, 0), 0u) << game->DiceCheck();
        EXPECT_EQ(game->DiceCheck().empty(), c.failure.empty());
        EXPECT_EQ(notice->activeSelf(), !c.failure.empty());
        if (!c.failure.empty()) {
            EXPECT_EQ(notice->GetComponent<engine::Text>()->text, "The dice of this match do not match the relay's seed");
            EXPECT_TRUE(log.HasError("The dice of this match do not match the relay's seed: " + game->DiceCheck()));
        }
    }
}

// Terminate's clock is the relay's: a turn change after it ran out here ends
// nothing until the relay ends the match.
TEST_F(Refereed, TerminateEndsWhenTheRelaySaysSo) {
    Join(SelectedGameMode::Terminate);
    Room().SetRoomProperties({{"StartTime", Room().Time() - game->timer - 5}});
    Wait(0.1);
    RelayRoll(0, 3);  // no pawn can move a 3: the turn changes
    Wait(2);
    EXPECT_FALSE(game->gameover);
    EXPECT_EQ(Current()->GetUserId(), "R");
    Room().ReceiveMatchEnd({{0, 1}, {0, 0}, wire::ToHex(seed)});
    Wait(0.1);
    EXPECT_TRUE(game->gameover);
    EXPECT_EQ(CardNames(), (std::vector<std::string>{"Me", "Rae"}));
}
