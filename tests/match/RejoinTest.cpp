// A device put back into a running match: the relay sends what happened so
// far and the board stands where every other board stands, at once.
#include <random>

#include "common/MatchFixture.h"
#include "hud/AwaySeatNotices.h"
#include "hud/ConnectionPanel.h"
#include "hud/PanelNotice.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Text.h"
#include "scenes/SceneNames.h"
#include "match/BoardDigest.h"
#include "platform/backend/AudioDriver.h"
#include "rules/Match.h"
#include "turn/BoardModel.h"

using namespace crossrace;
using engine::room::EventData;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {
struct Rejoin : MatchFixture {
    engine::room::RoomClient& Room() { return engine::room::RoomClient::Instance(); }
    const engine::room::MatchSeating seats{"Classic", {{"M", "Me", false}, {"R", "Rae", false}}, 0, 15, ""};

    void Join() {
        Room().ReceiveSeats(seats);
        JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                           {{"StartTime", 0.0}});
        Wait(3.1);
    }
    // The relay's side of a match, as it would referee it: rolls from a
    // seeded source, a pawn chosen when there is a choice, now and then a
    // turn that runs out. Each event is applied live and kept for the log.
    std::vector<EventData> PlayLive(int events, std::vector<std::string>& digests) {
        game->onBoardDigest += [&](int, const std::string&) { digests.push_back(BoardDigest::Text(*game)); };
        std::vector<EventData> log{{22, Table{{"turn", std::string("M")}}, 0}};
        std::mt19937 dice(7);
        Room().Receive(log.back());
        Wait(0.5);
        for (int i = 0; i < events; ++i) {
            rules::Match m = BoardModel::Of(*game);
            int seat = m.Turn();
            if (seat < 0) break;
            if (i == 12 || i == 31) {
                log.push_back({25, Table{{"PlayerTurn", seat}}, 0});
            } else if (m.GetPhase() == rules::Phase::AwaitChoice) {
                auto legal = m.LegalPawns(m.Held());
                log.push_back({23, Table{{"PlayerIndex", seat}, {"ClickedPawn", int{legal.pawn[static_cast<std::size_t>(legal.count - 1)]}},
                                          {"MoveValue", m.Held()}}, 0});
            } else {
                // Many sixes, so pawns come out and meet.
                int value = dice() % 3 == 0 ? 6 : static_cast<int>(dice() % 6) + 1;
                log.push_back({24, Table{{"DiceValue", value}, {"PlayerIndex", seat}}, 0});
            }
            Room().Receive(log.back());
            Wait(3);
        }
        return log;
    }
};
}  // namespace

// The log brings a new board to the very positions, points and turn of the
// board that played it live, every move's digest the same, without a walk, a
// pop-up or a sound, and within the frame it arrives in; what comes next is
// played live again.
TEST_F(Rejoin, TheLogBringsANewBoardToThePresentAtOnceWithTheSameDigests) {
    Join();
    std::vector<std::string> live;
    auto events = PlayLive(50, live);
    ASSERT_GT(live.size(), 30u);
    ASSERT_FALSE(game->gameover) << "the match should still run";
    ASSERT_TRUE(log.Has("Kicking Out the Pawn")) << "the script should capture a pawn";
    ASSERT_TRUE(log.Has("Remaining Turns for the Player is2")) << "and miss a turn";
    const std::string present = BoardDigest::Text(*game);
    // Marks the board that played live: a new one may take its freed memory,
    // so its address does not tell them apart.
    game->winamount = "the live board";

    // Put back: the seats come again and the log right after them, held while
    // the board starts afresh and given to the new one before its first frame.
    auto& audio = dynamic_cast<engine::HeadlessAudio&>(engine.audio());
    audio.Clear();
    Room().ReceiveSeats(seats);
    Room().ReceiveMatchLog(events);
    engine.Step(1.0 / 60.0);
    ASSERT_TRUE(OfflineGameplay::instance);
    ASSERT_NE(OfflineGameplay::instance->winamount, "the live board");
    game = OfflineGameplay::instance;
    std::vector<std::string> caughtUp;
    game->onBoardDigest += [&](int, const std::string&) { caughtUp.push_back(BoardDigest::Text(*game)); };
    engine.Step(1.0 / 60.0);

    EXPECT_TRUE(game->_startTimer);
    EXPECT_EQ(caughtUp, live);
    EXPECT_EQ(BoardDigest::Text(*game), present);
    EXPECT_EQ(game->HeldBack(), 0u);
    EXPECT_TRUE(audio.played().empty()) << "a sound of the past played";
    for (auto* seat : game->OfflinePlayerControllers) {
        EXPECT_FALSE(seat->IsBusy()) << seat->myPlayer;
        EXPECT_FALSE(Panel(seat)->notice && Panel(seat)->notice->IsShown()) << seat->myPlayer;
        for (auto* pawn : seat->pawns) EXPECT_FALSE(pawn->isPawnMoving);
    }

    // The next roll is live: it settles over its 0.3 s as always.
    rules::Match m = BoardModel::Of(*game);
    ASSERT_GE(m.Turn(), 0);
    ASSERT_EQ(m.GetPhase(), rules::Phase::AwaitRoll);
    Room().Receive({24, Table{{"DiceValue", 2}, {"PlayerIndex", m.Turn()}}, 0});
    engine.Step(1.0 / 60.0);
    EXPECT_TRUE(game->orderedOfflinePlayerControllers[static_cast<std::size_t>(m.Turn())]->_rollInFlight);
}

namespace {
struct LinkDown : Rejoin {
    double realNow = 100;
    ConnectionPanel* Panel() const { return engine.FindObjectOfType<ConnectionPanel>(true); }
    void SetUp() override {
        Rejoin::SetUp();
        Join();
        Room().SetRealClockForTests([this] { return realNow; });
        Room().Receive({22, Table{{"turn", std::string("M")}}, 0});
        Wait(0.5);
    }
    void Click(engine::Text* label) {
        engine.input().ClickAt(label->gameObject()->parent()->GetCanvasRect().Center());
        engine.Step(1.0 / 60.0);
        engine.Step(1.0 / 60.0);
    }
};
}  // namespace

// While the room client signs in again the board says so, with the relay's
// hold counting down; when the hold is over it says the link is lost and Menu
// leaves the match, counted as a loss.
TEST_F(LinkDown, ReconnectingCountsTheHoldDownThenTheLinkIsLostAndMenuLeaves) {
    Room().DropLinkForTests();
    engine.Step(1.0 / 60.0);
    ASSERT_EQ(Panel()->state(), ConnectionPanel::State::Reconnecting);
    EXPECT_TRUE(Panel()->cover->activeInHierarchy());
    EXPECT_EQ(Panel()->title->text, "Reconnecting\u2026");
    EXPECT_EQ(Panel()->detail->text, "Your seat is held for 1:00");
    EXPECT_EQ(Panel()->buttonLabel->text, "Leave");
    realNow += 7;
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(Panel()->detail->text, "Your seat is held for 0:53");

    realNow += 54;
    engine.Step(1.0 / 60.0);
    engine.Step(1.0 / 60.0);
    EXPECT_FALSE(Room().Reconnecting());
    ASSERT_EQ(Panel()->state(), ConnectionPanel::State::Lost);
    EXPECT_EQ(Panel()->title->text, "The connection to the match was lost");
    EXPECT_EQ(Panel()->buttonLabel->text, "Menu");
    Click(Panel()->buttonLabel);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 0) << "an online loss counts on the web service, not here";
}

TEST_F(LinkDown, LeaveWhileReconnectingStopsTryingAndGoesToTheMenu) {
    Room().DropLinkForTests();
    engine.Step(1.0 / 60.0);
    Click(Panel()->buttonLabel);
    EXPECT_FALSE(Room().Reconnecting());
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 0) << "an online loss counts on the web service, not here";
}

// Signed in on another device: no new sign-in here (it would throw the other
// out), the board says why and goes to the menu by itself; the match is not
// lost, the other device plays it.
TEST_F(LinkDown, SignedInElsewhereSaysSoAndGoesToTheMenuWithoutALoss) {
    Room().DropLinkForTests(8);
    engine.Step(1.0 / 60.0);
    EXPECT_FALSE(Room().Reconnecting());
    ASSERT_EQ(Panel()->state(), ConnectionPanel::State::Elsewhere);
    EXPECT_EQ(Panel()->title->text, "You are playing on another device");
    Wait(ConnectionPanel::kElsewhereSeconds + 0.1);
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_EQ(engine::Preferences::GetInt("loss"), 0);
}

// A drop after this device left on purpose, or after the match ended, is no
// match to get back to.
TEST_F(LinkDown, NoReconnectAfterALeaveOrTheEnd) {
    struct Case {
        const char* name;
        std::function<void(Rejoin&)> before;
    };
    const Case cases[] = {
        {"left the room", [](Rejoin& t) { t.Room().LeaveRoom(true); }},
        {"match ended", [](Rejoin& t) { t.Room().ReceiveMatchEnd({{0, 1}, {10, 0}, ""}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(*this);
        engine.Step(1.0 / 60.0);
        bool lost = false;
        engine::Subscription watch = Room().onDisconnected += [&] { lost = true; };
        Room().DropLinkForTests();
        engine.Step(1.0 / 60.0);
        EXPECT_FALSE(Room().Reconnecting());
        EXPECT_TRUE(lost);
        watch.Release();
        TearDown();
        SetUp();
    }
}

// The others' panels: who lost the connection, the hold counting down on the
// relay's clock, and who is back.
TEST_F(Rejoin, AnotherSeatAwayCountsDownOnItsPanelAndComesBack) {
    Join();
    auto* notices = engine.FindObjectOfType<AwaySeatNotices>(true);
    ASSERT_NE(notices, nullptr);
    auto* rae = game->orderedOfflinePlayerControllers[1];
    Room().ReceiveSeatAway(1, 60);
    engine.Step(1.0 / 60.0);
    ASSERT_TRUE(Panel(rae)->notice->IsShown());
    EXPECT_EQ(Panel(rae)->notice->Message(), "Rae lost the connection (1:00)");
    Wait(7);
    EXPECT_EQ(Panel(rae)->notice->Message(), "Rae lost the connection (0:53)");
    EXPECT_EQ(notices->TextFor(0), "") << "this device's own seat is not away";
    Room().ReceiveSeatBack(1);
    engine.Step(1.0 / 60.0);
    EXPECT_EQ(Panel(rae)->notice->Message(), "Rae is back");
    EXPECT_EQ(notices->TextFor(1), "");
}

// Any way out of the board while the link is down stops the sign-ins: a
// device on the menu must not be put back into the room.
TEST_F(LinkDown, LeavingTheBoardAnyWayStopsReconnecting) {
    for (bool home : {false, true}) {
        SCOPED_TRACE(home ? "home button" : "leave");
        Room().DropLinkForTests();
        engine.Step(1.0 / 60.0);
        ASSERT_TRUE(Room().Reconnecting());
        home ? game->OnClick_HomeBtn() : game->menu();
        EXPECT_FALSE(Room().Reconnecting());
        engine.Step(1.0 / 60.0);
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
        TearDown();
        SetUp();
    }
}
