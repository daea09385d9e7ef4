// Three seats online: the relay referees on its own board (seat s of the
// shared order on arm s), and each device shows that board turned so that its
// own seat is at the bottom-left. The cells two seats share, and so every
// kill, are then the relay's on every device.
#include "common/MatchFixture.h"
#include "rules/Match.h"
#include "turn/BoardModel.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct ThreeSeats : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }
    // The referee's core as the relay builds it for three seats.
    rules::Match relay{rules::Mode::Classic, 3};

    // This device "M" holds seat `mine` of the shared order, the others are
    // people on devices of their own; the relay gives seat 0 the first turn.
    void Join(int mine) {
        relay = rules::Match(rules::Mode::Classic, 3);
        const std::vector<std::vector<std::string>> ids{{"M", "N", "P"}, {"L", "M", "N"}, {"K", "L", "M"}};
        const auto& order = ids.at(static_cast<std::size_t>(mine));
        engine::room::MatchSeating seating{"Classic", {}, mine, 15, std::string(64, 'a')};
        std::vector<NumberOfPlayersAndIsBot> records;
        std::vector<engine::room::Player> players;
        for (int s = 0; s < 3; ++s) {
            const std::string& id = order[static_cast<std::size_t>(s)];
            seating.seats.push_back({id, "Name " + id, false});
            records.push_back({s, false, "Name " + id, id});
            players.push_back({s + 1, id, "Name " + id, s == mine, false});
        }
        Room().SetOfflineMode(false);
        Room().ReceiveSeats(seating);
        Room().EnterRoom({{"StartTime", 0.0}}, players);
        Room().UserId = "M";
        auto& gm = GameManager::Instance();
        gm.SetMyPlayFabId("M");
        gm.MyName = Room().NickName = "Name M";
        auto& temp = *TempGameManager::instance;
        temp.selectedGameMode = SelectedGameMode::Classic;
        temp.numberOfPlayers = 3;
        temp.numberOfPlayersEnum = NumberOfPlayersFor(3);
        temp.playersInfo = records;
        Room().AttachTo(engine);
        engine.LoadSceneNow(scenes::kOfflinePlay);
        game = OfflineGameplay::instance;
        Wait(3.1);
        Room().Receive({22, Table{{"turn", order[0]}}, 0});
        ASSERT_TRUE(relay.GiveFirstTurn(0));
        Wait(0.1);
        ASSERT_EQ(Current(), Shared(0));
    }
    OfflinePlayerController* Shared(int s) { return game->orderedOfflinePlayerControllers.at(std::size_t(s)); }
    // Both boards get the pawn on that step of its seat's path.
    void PlaceBoth(int seat, int pawn, int step) {
        Place(Pawn(Shared(seat), pawn), step);
        relay.Place(seat, pawn, step);
    }
    // The relay's roll: its core applies it, then every device hears it.
    void RelayRoll(int value) {
        int seat = relay.Turn();
        ASSERT_NE(relay.ApplyRoll(value).result, rules::RollResult::Refused);
        Room().Receive({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}, 0});
        Wait(0.35);
        RunUntil([&] { return !AnyPawnMoving(); }, 10);
        Wait(1.2);  // the turn passes a second after the move
    }
    bool AnyPawnMoving() {
        for (auto* seat : game->orderedOfflinePlayerControllers)
            for (auto* pawn : seat->pawns)
                if (pawn->isPawnMoving) return true;
        return false;
    }
    void ExpectTheRelaysBoard() {
        for (int s = 0; s < 3; ++s)
            for (int p = 0; p < rules::kPawns; ++p)
                EXPECT_EQ(Pawn(Shared(s), p)->GetCurrentIndex(), relay.GetSeat(s).step[static_cast<std::size_t>(p)])
                    << "seat " << s << " pawn " << p;
        EXPECT_EQ(game->SharedIndexOf(Current()), relay.Turn());
    }
};
}  // namespace

TEST_F(ThreeSeats, EachDeviceSeesTheRelaysBoardTurnedToItsOwnSeat) {
    struct Case {
        int mine;
        std::vector<int> positions;  // screen position of each seat of the shared order
        int empty;
    } cases[] = {{0, {0, 1, 2}, 3}, {1, {3, 0, 1}, 2}, {2, {2, 3, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mine);
        engine.LoadSceneNow(scenes::kStart);
        Join(c.mine);
        EXPECT_EQ(Seat(0), Shared(c.mine));
        rules::Match model = BoardModel::Of(*game);
        for (int s = 0; s < 3; ++s) {
            int position = c.positions[static_cast<std::size_t>(s)];
            EXPECT_EQ(Shared(s)->gameObject()->name(), "Seat " + std::to_string(position));
            EXPECT_EQ(model.GetBoard().PositionOf(s), position) << "the rules see the board the scene shows";
        }
        auto* canvas = engine.Find("Canvas");
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(canvas->Find("Panel " + std::to_string(p))->activeSelf(), p != c.empty) << p;
            EXPECT_EQ(canvas->Find("Board/Pawn " + std::to_string(p) + ".0")->activeSelf(), p != c.empty) << p;
        }
    }
}

// Seats 0 and 1 are one arm apart on the relay's board: seat 0's step 15 is
// seat 1's step 2. Every device kills there as the relay does, gives the same
// extra roll and takes the relay's next roll.
TEST_F(ThreeSeats, EveryDeviceKillsWhereTheRelayKills) {
    for (int mine = 0; mine < 3; ++mine) {
        SCOPED_TRACE(mine);
        engine.LoadSceneNow(scenes::kStart);
        log.Clear();
        Join(mine);
        PlaceBoth(0, 0, 12);
        PlaceBoth(1, 0, 2);
        PlaceBoth(2, 0, 20);
        RelayRoll(3);
        EXPECT_EQ(relay.GetSeat(1).step[0], rules::kInBase) << "the relay counted the kill";
        EXPECT_EQ(relay.Turn(), 0) << "and gave the extra roll";
        ExpectTheRelaysBoard();
        RelayRoll(1);
        ExpectTheRelaysBoard();
        EXPECT_EQ(relay.Turn(), 1);
        EXPECT_EQ(log.CountPrefix("A dice value"), 0) << "every roll of the relay was taken";
    }
}
