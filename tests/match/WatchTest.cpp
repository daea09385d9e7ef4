// A board that watches an online match without a seat: brought to the present
// by the relay's log, then live; nothing on it is this device's to play, and
// the end is nobody's result here.
#include "common/MatchFixture.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/WonUIController.h"
#include "lobby/FriendList.h"
#include "match/BoardDigest.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rules/Match.h"
#include "scenes/SceneNames.h"
#include "turn/BoardModel.h"

using namespace crossrace;
using engine::room::EventData;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct Watch : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }

    // Lou and Rae play; this device ("W") watches from their fourth event on.
    void Open() {
        auto& room = Room();
        room.SetOfflineMode(false);
        room.EnterRoom({{"StartTime", 0.0}, {"betAmount", 10}}, {{1, "L", "Lou", false, false}, {2, "R", "Rae", false, false}});
        room.WatchForTests();
        room.UserId = "W";
        auto& gm = GameManager::Instance();
        gm.SetMyPlayFabId("W");
        gm.MyName = room.NickName = "Wes";
        auto& temp = *TempGameManager::instance;
        temp.selectedGameMode = SelectedGameMode::Classic;
        temp.numberOfPlayers = 2;
        temp.numberOfPlayersEnum = NumberOfPlayers::TwoPlayers;
        temp.playersInfo = {{0, false, "Lou", "L"}, {1, false, "Rae", "R"}};
        room.ReceiveSeats({"Classic", {{"L", "Lou", false}, {"R", "Rae", false}}, -1, 15, ""});
        room.ReceiveMatchLog({{22, Table{{"turn", std::string("L")}}, 0},
                              {24, Table{{"DiceValue", 6}, {"PlayerIndex", 0}}, 0},
                              {23, Table{{"PlayerIndex", 0}, {"ClickedPawn", 2}, {"MoveValue", 6}}, 0},
                              {24, Table{{"DiceValue", 4}, {"PlayerIndex", 0}}, 0}});
        room.AttachTo(engine);
        engine.LoadSceneNow(scenes::kOfflinePlay);
        game = OfflineGameplay::instance;
        engine.Step(1.0 / 60.0);
        engine.Step(1.0 / 60.0);
    }
    engine::Object* Banner() { return engine.Find("WatchBanner"); }
};
}  // namespace

// The log stands on the board at once; the next events play live; no seat
// answers a click, a key or the autopilot's way in, and nothing is sent.
TEST_F(Watch, TheBoardFollowsTheLogAndLiveEventsAndNothingOnItIsThisDevicesToPlay) {
    Open();
    ASSERT_TRUE(game->Watching());
    EXPECT_EQ(game->HeldBack(), 0u);
    rules::Match m = BoardModel::Of(*game);
    EXPECT_EQ(m.GetSeat(0).step[2], 4) << BoardDigest::Text(*game);  // out on the six, on by four
    EXPECT_EQ(m.Turn(), 1);
    ASSERT_TRUE(Banner() && Banner()->activeInHierarchy());
    EXPECT_EQ(Banner()->Find("Text")->GetComponent<engine::Text>()->text, "You are watching this match");

    Room().Receive({24, Table{{"DiceValue", 6}, {"PlayerIndex", 1}}, 0});
    Wait(0.5);
    ASSERT_EQ(BoardModel::Of(*game).GetPhase(), rules::Phase::AwaitChoice);
    for (auto* seat : game->OfflinePlayerControllers) {
        EXPECT_FALSE(seat->GetIsLocalPlayer()) << seat->myPlayer;
        for (auto* pawn : seat->pawns) EXPECT_FALSE(pawn->_selectionButton->IsInteractable()) << seat->myPlayer;
        if (auto* dice = Panel(seat)->GetDice()) engine.input().ClickAt(dice->gameObject()->GetCanvasRect().Center());
        engine.Step(1.0 / 60.0);
    }
    for (auto key : {engine::Key::Space, engine::Key::Num1}) {
        engine.input().KeyDown(key);
        engine.Step(1.0 / 60.0);
        engine.input().KeyUp(key);
    }
    Wait(1);
    EXPECT_TRUE(Room().TakeSentEvents().empty());
    EXPECT_EQ(BoardModel::Of(*game).GetPhase(), rules::Phase::AwaitChoice);
}

// The ranking shows who won and that this device watched; no win or loss is
// counted, nobody becomes a friend, and no running match is remembered. The
// relay lets a watcher go when the room ends: a board still playing the last
// moves plays on to the ranking.
TEST_F(Watch, TheEndIsShownAsWatchedAndCountsForNobodyHere) {
    Open();
    EXPECT_TRUE(engine::Preferences::GetString(OfflineGameplay::kRunningMatch).empty());
    Room().Receive({24, Table{{"DiceValue", 5}, {"PlayerIndex", 1}}, 0});
    Room().ReceiveMatchEnd({{1, 0}, {0, 0}, ""});
    Room().LeaveRoom(false);
    engine.Step(1.0 / 60.0);
    EXPECT_GT(game->HeldBack(), 0u) << "the end should wait behind the roll";
    Wait(2);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    ASSERT_TRUE(game->gameover);
    EXPECT_EQ(game->wonUI->rankText->text, "You watched this match");
    EXPECT_EQ(engine::Preferences::GetInt("win"), 0);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 0);
    EXPECT_TRUE(FriendList::Load().empty());
}

// Its Menu leaves at once, costing nothing.
TEST_F(Watch, MenuLeavesTheMatchWithoutALoss) {
    Open();
    auto* button = Banner()->Find("MenuButton");
    engine.input().ClickAt(button->GetCanvasRect().Center());
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60.0);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 0);
    EXPECT_FALSE(Room().InRoom());
}
