#include "common/MatchFixture.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct Events : MatchFixture {
    void SetUp() override {
        MatchFixture::SetUp();
        StartWith(SelectedGameMode::Offline,
                  {{0, false, "Ann", "A"}, {1, false, "Bo", "B"}, {2, false, "Cy", "C"}, {3, false, "Dee", "D"}}, "A");
    }
    // The PlayerIndex and PlayerTurn of an event are indices into this same list.
    OfflinePlayerController* Shared(int i) { return game->orderedOfflinePlayerControllers.at(std::size_t(i)); }
};
}  // namespace

TEST_F(Events, APawnChoiceMovesThatPawnOfThatSeat) {
    PawnController* pawn = Pawn(Shared(1), 3);
    // Seat 1 does not hold the turn, yet its pawn moves: a choice is not checked against the turn
    // holder, unlike a die value.
    game->OnEventCallback(23, Table{{"PlayerIndex", 1}, {"ClickedPawn", 3}, {"MoveValue", 6}}, 7);
    EXPECT_TRUE(pawn->isPawnMoving);
    RunUntil([&] { return !pawn->isPawnMoving; }, 2);
    EXPECT_EQ(pawn->GetCurrentIndex(), 0) << "a six brings it from its base onto its first cell";
}

TEST_F(Events, ADiceValueNamingASeatWithoutTheTurnIsRefused) {
    ASSERT_EQ(Current(), Shared(0));
    game->OnEventCallback(24, Table{{"DiceValue", 4}, {"PlayerIndex", 2}}, 7);
    Wait(0.35);
    EXPECT_TRUE(log.HasError("A dice value for seat 2 was refused: seat 0 holds the turn"));
    EXPECT_FALSE(log.Has("Receiving Dice Click Callback and the Value   4"));
    // Neither list may grow: the refused value goes neither to the seat it names nor to the one
    // holding the turn.
    EXPECT_TRUE(Panel(Shared(0))->availableMoves.empty());
    EXPECT_TRUE(Panel(Shared(2))->availableMoves.empty());
    // The seat holding the turn still takes its own value.
    game->OnEventCallback(24, Table{{"DiceValue", 4}, {"PlayerIndex", 0}}, 7);
    Wait(0.35);
    EXPECT_EQ(Panel(Shared(0))->availableMoves.size(), 1u);
}

TEST_F(Events, ATurnSwitchForASeatWithoutTheTurnIsOnlyLogged) {
    game->OnEventCallback(25, Table{{"PlayerTurn", 3}}, 7);
    EXPECT_EQ(log.Count("Some Wrong Index is Coming while Switching the Turn and the Index is 3"), 1);
    EXPECT_EQ(Shared(3)->_maxTurns, 3);
    EXPECT_EQ(Shared(0)->_maxTurns, 3);
    game->OnEventCallback(25, Table{{"PlayerTurn", 0}}, 7);
    // For the seat that holds the turn, the switch counts as a missed turn and takes one of its
    // three.
    EXPECT_EQ(Shared(0)->_maxTurns, 2);
}

TEST_F(Events, BrokenEventsChangeNothing) {
    struct Case {
        const char* what;
        int code;
        std::optional<Table> content;
    };
    // Each row spoils one thing. Seats and pawns both run from 0 to 3, so 9 and 4 are out of
    // range, and 3.0 is refused although it is a whole number, because the type has to match too.
    // The turn switch as text names seat 0, which holds the turn, so converting it would cost that
    // seat a turn.
    const Case cases[] = {
        {"no content", 23, std::nullopt},
        {"pawn key missing", 23, Table{{"PlayerIndex", 0}, {"MoveValue", 6}}},
        {"text where a number belongs", 23, Table{{"PlayerIndex", 0}, {"ClickedPawn", std::string("1")}, {"MoveValue", 6}}},
        {"seat out of range", 23, Table{{"PlayerIndex", 9}, {"ClickedPawn", 0}, {"MoveValue", 6}}},
        {"pawn out of range", 23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 4}, {"MoveValue", 6}}},
        {"move past any die", 23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 0}, {"MoveValue", 60}}},
        {"die face seven", 24, Table{{"DiceValue", 7}, {"PlayerIndex", 0}}},
        {"die face as a float", 24, Table{{"DiceValue", 3.0}, {"PlayerIndex", 0}}},
        {"turn as a number", 22, Table{{"turn", 2}}},
        {"turn switch as text", 25, Table{{"PlayerTurn", std::string("0")}}},
        {"chat", 20, Table{{"MESSAGE", std::string("hi")}, {"PLAYERID", std::string("Bo")}}},
        {"unknown code", 99, Table{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->OnEventCallback(c.code, c.content, 7);
        // All twelve cases share one match, and their waits add up to 4.8 s, too short for the
        // first turn to run out and change the values checked below.
        Wait(0.4);
        EXPECT_EQ(Current(), Shared(0));
        EXPECT_EQ(Shared(0)->_maxTurns, 3);
        EXPECT_TRUE(Panel(Shared(0))->availableMoves.empty());
        for (auto* seat : game->orderedOfflinePlayerControllers)
            for (auto* pawn : seat->pawns) EXPECT_TRUE(pawn->IsAtBase());
    }
}

TEST_F(Events, EventsAreRaisedBeforeTheyAreAppliedAndNeverReachTheSender) {
    // Drops whatever was sent during the start, so the next call returns only what this roll
    // raises.
    Sent();
    game->onDiceRotateCallback(5, Current());
    auto sent = Sent();
    // Read before any time passes, which shows that the event goes out ahead of the delayed local
    // use of the value.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 24);
    EXPECT_EQ(engine::room::GetInt(*sent[0].content, "DiceValue"), 5);
    EXPECT_EQ(engine::room::GetInt(*sent[0].content, "PlayerIndex"), 0);
    // Offline the service delivers nothing back: only the local application ran.
    Wait(0.35);
    // A copy delivered back to the sender would make this two.
    EXPECT_EQ(log.Count("Receiving Dice Click Callback and the Value   5"), 1);
}
