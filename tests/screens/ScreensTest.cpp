// Pictures of the screens a player goes through, drawn with the window's
// renderer on a software surface, written to CROSSRACE_SCREENS_DIR for people
// to look at (make screens copies them into docs/screens).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "app/Autopilot.h"
#include "board/PawnController.h"
#include "common/FakeChatClient.h"
#include "common/LogCapture.h"
#include "common/StepUntil.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/http/HttpClient.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/room/wire/FairDice.h"
#include "platform/room/wire/Messages.h"
#include "platform/sdl/Offscreen.h"
#include "platform/ui/Button.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "turn/MovesPopUpManager.h"
#include "turn/OfflinePlayerController.h"

using namespace crossrace;

namespace {

// Each test gets a fresh engine that has been through the start scene and stands on the menu.
// Preferences, the random source and the room client are shared by the whole process, so SetUp
// puts each into a known state before the first scene loads.
struct Screens : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;

    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Preferences::SetString("login", "yes");
        engine::Preferences::SetString("PlayerName", "Ana");
        engine::Preferences::SetString("localplayerid", "0a1b2c3d4e5f6071");
        // Dice and other random choices repeat from run to run, so the pictures can be compared.
        engine::Random::InitState(21);
        engine::room::RoomClient::Instance().Reset();
        scenes::RegisterAllScenes();
        engine.LoadSceneNow(scenes::kStart);
        Frames(10);  // on to the menu
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    }

    // Moves the engine on by n / 60 seconds of its own time, with no real waiting: 30 frames are
    // half a second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60.0);
    }
    // Finds the object by name or by a path such as CpuPage/Seats4, which tells apart buttons of
    // the same name on different pages. The two frames let the click arrive and its result appear
    // before the next line looks. A failed assertion ends only this helper, not the test.
    void ClickButton(const std::string& name) {
        engine::Object* o = engine.Find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        engine.input().ClickAt(o->GetCanvasRect().Center());
        Frames(2);
    }
    // Writes the picture and checks that it shows something.
    void Picture(const std::string& name, int width = 1080, int height = 1920) {
        engine::sdl::Offscreen picture(width, height);
        ASSERT_TRUE(picture.ok()) << picture.error();
        picture.Draw(engine);
        // Made on demand, since saving needs the directory to exist.
        std::filesystem::create_directories(CROSSRACE_SCREENS_DIR);
        std::string path = std::string(CROSSRACE_SCREENS_DIR) + "/" + name + ".png";
        ASSERT_TRUE(picture.SavePng(path)) << picture.error();
        std::set<std::uint32_t> colours;
        // One sample every 40 pixels. The upright and the wide picture both give 27 * 48 = 1296
        // samples, so the same limit of 8 colours suits both.
        for (int y = 0; y < height; y += 40)
            for (int x = 0; x < width; x += 40) {
                SDL_Color c = picture.Pixel(x, y);
                colours.insert(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
            }
        EXPECT_GE(colours.size(), 8u) << name << " looks blank";
    }
    // A window of this shape: the scene lays itself out for it.
    void Screen(int width, int height) {
        // Picture does not take its size from here: a test that changes the window must pass the
        // same numbers to Picture as well.
        engine.SetScreenSize({float(width), float(height)});
        Frames(1);
    }
    // Plays on with the autopilot until this player has a choice of two or more pawns.
    OfflinePlayerController* PlayToAChoice(OfflineGameplay* game) {
        // The autopilot is a component on an object of its own, so that it can be taken away again
        // without touching the match.
        auto* pilot = engine.CreateObject("Pilot")->AddComponent<app::Autopilot>();
        OfflinePlayerController* me = game->OfflinePlayerControllers[0];
        // An hour of engine time, not of real time; fast-forward steps get through it quickly.
        double end = engine.time() + 3600;
        while (engine.time() < end) {
            engine.StepFastForward();
            int lit = 0;
            for (auto* p : me->_moveablePawn) lit += p->_selectionButton->IsInteractable();
            // Three things must hold at once: it is this player's turn, at least two pawns can be
            // picked, and the first pawn stands on a cell. The last one keeps out an early choice
            // with that pawn still off the track.
            if (game->GetCurrentPlayer() == me && lit >= 2 && me->pawns[0]->GetCurrentCell()) break;
        }
        // Removed before the next frame, or the autopilot would make the choice that the picture
        // is meant to show. If the hour runs out the player is returned all the same, without a
        // choice on the board.
        engine.Destroy(pilot->gameObject());
        Frames(1);
        return me;
    }
    OfflineGameplay* StartVersusComputer() {
        ClickButton("PlayVsComputerButton");
        ClickButton("CpuPage/Seats4");
        ClickButton("OfflineGamePlaySelection/PlayButton");
        Frames(2);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns nothing. Callers check the returned pointer themselves.
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
        return OfflineGameplay::instance;
    }
};

}  // namespace

TEST_F(Screens, MenuAndOfflineSetUp) {
    Picture("menu");
    ClickButton("PlayVsComputerButton");
    ClickButton("CpuPage/Seats4");
    Picture("offline-setup");

    ClickButton("OfflineGamePlaySelection/BackButton");
    ClickButton("PlayWithFriendsButton");
    ClickButton("FriendsPage/Seats4");
    // The click puts the focus on the name field; the typed text goes to whatever has the focus,
    // so the two lines belong together.
    ClickButton("FriendsPage/Player2/Name");
    engine.input().TextTyped("Bea");
    ClickButton("FriendsPage/Player3/Colour");
    Picture("friends-setup");
}

TEST_F(Screens, AMatchInProgressItsRankingAndBackToTheMenu) {
    OfflineGameplay* game = StartVersusComputer();
    ASSERT_NE(game, nullptr);
    OfflinePlayerController* me = PlayToAChoice(game);
    double end = engine.time() + 3600;
    // Open the move pop-up of the first lit pawn, as a pawn holding two values shows it.
    for (auto* pawn : me->_moveablePawn) {
        if (!pawn->_selectionButton->IsInteractable()) continue;
        // Two values are put in by hand, because a pawn that can use only one has nothing to
        // choose between. The pop-up is then switched on directly, without a click on the pawn.
        pawn->_availableMoveForThisPawn = {me->_movesInTheList, 6};
        pawn->_movesPopUpManager->gameObject()->SetActive(true);
        break;
    }
    Frames(2);
    Picture("match");

    // The pop-up was opened behind the game's back, so it is closed again before play goes on.
    for (auto* pawn : me->pawns) pawn->_movesPopUpManager->DisablePopUp();
    // PlayToAChoice has removed its own autopilot, so a new one is needed to finish the match.
    engine.CreateObject("Pilot")->AddComponent<app::Autopilot>();
    while (!game->gameover && engine.time() < end + 7200) engine.StepFastForward();
    ASSERT_TRUE(game->gameover);
    // The winner's crown on its way down, then the card at rest.
    Frames(24);
    // The 24 frames since the end of the match are 0.4 s, in the middle of the crown's movement.
    // Changing the number changes what the picture catches.
    Picture("celebration");
    // Two more seconds, enough for the ranking to come to rest.
    Frames(120);
    Picture("ranking");

    // The ranking's button takes the player back to the menu.
    ClickButton("Ranking/Content/Menu");
    // The way back to the menu takes more than one step, so this allows up to 600 and stops as
    // soon as the menu is active. The check after it tells whether that was enough.
    for (int i = 0; i < 600 && engine.ActiveSceneName() != scenes::kMenu; ++i) engine.StepFastForward();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
}

TEST_F(Screens, LoginWithoutTheServerAndThePictureChoice) {
    // Nothing listens on port 1: the login says so and offers offline play.
    GameManager::Instance().adminurl = "http://127.0.0.1:1";
    engine.LoadScene(scenes::kLogin);
    Frames(2);
    ClickButton("GuestButton");
    ASSERT_TRUE(testing_support::StepUntil(engine, [&] { return engine::http::Client::Instance().InFlight() == 0; }));
    Frames(2);
    Picture("login");
    ClickButton("PasswordField");
    engine.input().TextTyped("secret7");
    Frames(2);
    Picture("login-password");
    ClickButton("PasswordFieldShow");
    Picture("login-password-shown");

    engine.LoadScene(scenes::kMenu);
    Frames(2);
    ClickButton("ProfileImage");
    Picture("avatars");

    // A guest who signs out is told what goes with the account.
    engine::Preferences::SetString("token", "tok");
    engine::Preferences::SetString("playerid", "p0a1b2c3d4e5f607");
    engine::Preferences::SetString("guest", "yes");
    engine.LoadScene(scenes::kMenu);
    Frames(2);
    ClickButton("AccountButton");
    Picture("guest-sign-out");
    ClickButton("UpgradeButton");
    Frames(2);
    Picture("guest-upgrade");
}

TEST_F(Screens, APausedMatch) {
    ASSERT_NE(StartVersusComputer(), nullptr);
    while (!OfflineGameplay::instance->GetCurrentPlayer()) engine.StepFastForward();
    // The loop above ends as soon as some player has the turn; a match without a current player
    // has not begun yet.
    Frames(2);
    ClickButton("TopBar/Pause");
    Picture("pause");
}

TEST_F(Screens, HelpFromTheMenu) {
    ClickButton("HelpButton");
    Picture("help");
}

TEST_F(Screens, AMatchInAWideWindowAndItsHelp) {
    OfflineGameplay* game = StartVersusComputer();
    ASSERT_NE(game, nullptr);
    // The window changes while the match is already open, so the running scene has to lay itself
    // out again, not only a newly loaded one.
    Screen(1920, 1080);
    PlayToAChoice(game);
    Frames(2);
    Picture("match-wide", 1920, 1080);
    ClickButton("TopBar/Help");
    Picture("help-wide", 1920, 1080);
}

TEST_F(Screens, ARollThatNoPawnCanUse) {
    OfflineGameplay* game = StartVersusComputer();
    ASSERT_NE(game, nullptr);
    OfflinePlayerController* me = game->OfflinePlayerControllers[0];
    for (int i = 0; i < 600 && !(game->GetCurrentPlayer() == me && me->GetPlayerUiInfo()->GetDice()->IsInteractable());
         ++i)
        engine.StepFastForward();
    ASSERT_EQ(game->GetCurrentPlayer(), me);
    // Every pawn is still in its base: a 4 has no move.
    game->onDiceRotateCallback(4, me);
    Frames(30);
    Picture("no-move");

    // A six: a pawn out of the base and another roll, which the panel announces.
    for (int i = 0; i < 600 && !(game->GetCurrentPlayer() == me && me->GetPlayerUiInfo()->GetDice()->IsInteractable());
         ++i)
        engine.StepFastForward();
    ASSERT_EQ(game->GetCurrentPlayer(), me);
    game->onDiceRotateCallback(6, me);
    Frames(30);
    me->pawns[0]->OnPawnClicked(6);
    for (int i = 0; i < 200 && !me->GetPlayerUiInfo()->notice->IsShown(); ++i) Frames(1);
    Frames(12);
    Picture("roll-again");
}


TEST_F(Screens, AnInvitationOverAMatchAndTheFriendsList) {
    auto script = std::make_shared<testing_support::FakeChatClient::Script>();
    // Has to be in place before the token is set, because the client is made from the hook in the
    // frame after it.
    ChatManager::MakeClient = [script](engine::chat::IChatClientListener& l) {
        return std::make_unique<testing_support::FakeChatClient>(l, script);
    };
    auto& gm = GameManager::Instance();
    gm.SetMyPlayFabId("p100000000000001");
    gm.SetNetworkAuthenticationToken("token");
    Frames(1);
    ASSERT_NE(script->last(), nullptr);
    script->last()->ServerConnects();
    script->last()->ServerSubscribes();
    ChatManager::Instance->AddFriends({"p200000000000002", "p300000000000003"});
    FriendList::SetName("p200000000000002", "Bea");
    FriendList::SetName("p300000000000003", "Cal");
    // Only Bea gets a status, so the list shows one friend who is online and one who is not.
    script->last()->Status("p200000000000002", 2);
    ClickButton("FriendsButton");
    Picture("friends-list");
    ClickButton("FriendsCloseButton");

    StartVersusComputer();
    Frames(30);
    // The text is split by semicolons and ends with the sender's name, which matches the friend
    // named above. It is delivered while the match is running, so the invitation has to appear
    // over it.
    script->last()->Deliver("p200000000000002", "INVITE_TO_PLAY_PRIVATE;042137;250;Bea");
    Frames(2);
    Picture("invitation");
    ChatManager::MakeClient = nullptr;
}

TEST_F(Screens, ChatInAMatchInARoom) {
    // Four players in a room of the service; this one is "Ana" (actor 2).
    auto& room = engine::room::RoomClient::Instance();
    room.SetOfflineMode(false);
    room.EnterRoom({{"StartTime", 0.0}}, {{1, "R", "Rae", false, false},
                                          {2, "M", "Ana", true, false},
                                          {3, "S", "Sol", false, false},
                                          {4, "T", "Tia", false, false}});
    auto& gm = GameManager::Instance();
    room.UserId = "M";
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Ana";
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = SelectedGameMode::Classic;
    temp.numberOfPlayers = 4;
    temp.numberOfPlayersEnum = NumberOfPlayers::FourPlayers;
    temp.playersInfo = {{0, false, "Ana", "M"}, {1, false, "Rae", "R"}, {2, false, "Sol", "S"}, {3, false, "Tia", "T"}};
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kOfflinePlay);
    Frames(200);  // the waiting panel goes
    room.Receive({22, engine::room::Table{{"turn", std::string("R")}}, 1});
    auto say = [&](int actor, const std::string& text) {
        room.Receive({20, engine::room::Table{{"MESSAGE", text}}, actor});
    };
    say(1, "Good luck everyone, may the best player win this one and the others next time!");
    say(3, "gg");
    say(4, "Nice move!");
    Frames(2);
    engine::Object* field = engine.Find("ChatRow/Message");
    ASSERT_NE(field, nullptr);
    engine.input().ClickAt(field->GetCanvasRect().Center());
    engine.input().TextTyped("Thanks, you too");
    engine.input().KeyDown(engine::Key::Return);
    Frames(2);
    ClickButton("ChatRow/PhrasesButton");
    Picture("match-chat");
    Screen(1920, 1080);
    Picture("match-chat-wide", 1920, 1080);
    // A message as long as the field takes keeps inside the field.
    Screen(1080, 1920);
    ClickButton("ChatRow/PhrasesButton");
    engine.input().ClickAt(field->GetCanvasRect().Center());
    engine.input().TextTyped("Well played, WWWWWWWW, that last move of yours was a real surprise to me");
    say(3, "Nice one \xF0\x9F\x91\x8D");  // an emoji, in colour
    Frames(2);
    Picture("match-chat-long");
}

TEST_F(Screens, ComputerPlayersInARoomAreMarked) {
    auto& room = engine::room::RoomClient::Instance();
    room.SetOfflineMode(false);
    room.EnterRoom({{"StartTime", 0.0}}, {{1, "R", "Rae", false, false}, {2, "M", "Ana", true, false}});
    auto& gm = GameManager::Instance();
    room.UserId = "M";
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Ana";
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = SelectedGameMode::Classic;
    temp.numberOfPlayers = 4;
    temp.numberOfPlayersEnum = NumberOfPlayers::FourPlayers;
    temp.playersInfo = {
        {0, false, "Ana", "M"}, {1, false, "Rae", "R"}, {2, true, "_Bot2", "_Bot2"}, {3, true, "_Bot3", "_Bot3"}};
    // A stake of 10 each; nothing listens where its registration goes.
    temp.betAmount = 10;
    gm.isPlayWithBots = false;
    gm.adminurl = "http://127.0.0.1:1";
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kOfflinePlay);
    Frames(200);  // the waiting panel goes, the computer players take their names
    Picture("online-computer-players");
    OfflineGameplay::instance->ShowWonUI();
    Frames(30);
    Picture("online-ranking-coins");
}

TEST_F(Screens, AThreeSeatMatchInARoomSeenFromTheMiddleSeat) {
    // "Ana" holds the second of three seats: the relay's board turned so that
    // her arm is at the bottom-left, the empty arm at the top-right.
    auto& room = engine::room::RoomClient::Instance();
    room.SetOfflineMode(false);
    room.EnterRoom({{"StartTime", 0.0}},
                   {{1, "L", "Lou", false, false}, {2, "M", "Ana", true, false}, {3, "N", "Ned", false, false}});
    auto& gm = GameManager::Instance();
    room.UserId = "M";
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Ana";
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = SelectedGameMode::Classic;
    temp.numberOfPlayers = 3;
    temp.numberOfPlayersEnum = NumberOfPlayers::ThreePlayers;
    temp.playersInfo = {{0, false, "Lou", "L"}, {1, false, "Ana", "M"}, {2, false, "Ned", "N"}};
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kOfflinePlay);
    Frames(200);
    room.Receive({22, engine::room::Table{{"turn", std::string("L")}}, 0});
    Frames(2);
    engine::Object* empty = engine.Find("Canvas")->Find("Panel 2");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->activeSelf());
    EXPECT_EQ(OfflineGameplay::instance->orderedOfflinePlayerControllers[0]->gameObject()->name(), "Seat 3");
    Picture("match-three-seats-online");
}

TEST_F(Screens, ALostConnectionInAMatchAndAnotherSeatAway) {
    auto& room = engine::room::RoomClient::Instance();
    room.SetOfflineMode(false);
    room.EnterRoom({{"StartTime", 0.0}},
                   {{1, "L", "Lou", false, false}, {2, "M", "Ana", true, false}, {3, "N", "Ned", false, false}});
    auto& gm = GameManager::Instance();
    room.UserId = "M";
    gm.SetMyPlayFabId("M");
    gm.MyName = room.NickName = "Ana";
    auto& temp = *TempGameManager::instance;
    temp.selectedGameMode = SelectedGameMode::Classic;
    temp.numberOfPlayers = 3;
    temp.numberOfPlayersEnum = NumberOfPlayers::ThreePlayers;
    temp.playersInfo = {{0, false, "Lou", "L"}, {1, false, "Ana", "M"}, {2, false, "Ned", "N"}};
    room.ReceiveSeats({"Classic", {{"L", "Lou", false}, {"M", "Ana", false}, {"N", "Ned", false}}, 1, 15, ""});
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kOfflinePlay);
    Frames(200);
    room.Receive({22, engine::room::Table{{"turn", std::string("L")}}, 0});
    room.ReceiveSeatAway(2, 53);
    Frames(20);
    Picture("match-seat-away");
    double realNow = 0;
    room.SetRealClockForTests([&] { return realNow; });
    room.DropLinkForTests();
    Frames(2);
    realNow = 12;
    Frames(2);
    Picture("match-reconnecting");
    realNow = 61;
    Frames(3);
    Picture("match-connection-lost");
}

TEST_F(Screens, TheMenuGoingBackToARunningMatch) {
    engine::Preferences::SetString("token", "a-token");
    engine::Preferences::SetString(OfflineGameplay::kRunningMatch, "424242");
    engine.LoadSceneNow(scenes::kMenu);
    Frames(2);
    ASSERT_TRUE(engine.Find("Menu")->Find("BackToYourMatch")->activeSelf());
    Picture("menu-back-to-your-match");
    engine::room::RoomClient::Instance().Disconnect();
}

TEST_F(Screens, PlayAgainAfterAnOnlineMatch) {
    auto& room = engine::room::RoomClient::Instance();
    engine::room::wire::Seed seed{};
    auto endAMatch = [&] {
        engine.LoadSceneNow(scenes::kStart);
        room.SetOfflineMode(false);
        room.ReceiveSeats(
            {"Classic", {{"M", "Ana", false}, {"R", "Rae", false}}, 0, 15, engine::room::wire::Commitment(seed)});
        room.EnterRoom({{"StartTime", 0.0}}, {{1, "R", "Rae", false, false}, {2, "M", "Ana", true, false}});
        auto& gm = GameManager::Instance();
        room.UserId = "M";
        gm.SetMyPlayFabId("M");
        gm.MyName = room.NickName = "Ana";
        auto& temp = *TempGameManager::instance;
        temp.selectedGameMode = SelectedGameMode::Classic;
        temp.numberOfPlayers = 2;
        temp.numberOfPlayersEnum = NumberOfPlayers::TwoPlayers;
        temp.playersInfo = {{0, false, "Ana", "M"}, {1, false, "Rae", "R"}};
        temp.betAmount = 0;
        room.AttachTo(engine);
        engine.LoadSceneNow(scenes::kOfflinePlay);
        Frames(200);
        room.ReceiveMatchEnd({{1, 0}, {0, 0}, engine::room::wire::ToHex(seed)});
        Frames(30);
    };
    endAMatch();
    room.ReceiveRematchOffer({1});
    Frames(5);
    Picture("online-rematch-offer");

    endAMatch();
    ClickButton("Ranking/Content/PlayAgain");
    Frames(5);
    Picture("online-rematch-asked");
    room.ReceiveRematchOff(static_cast<int>(engine::room::wire::Reason::RematchLeft), 1);
    Frames(5);
    Picture("online-rematch-off");
}
