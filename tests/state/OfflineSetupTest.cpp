#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "scenes/SceneNames.h"
#include "state/ModeSelectionManager.h"
#include "state/OfflineGamePlaySelectionUI.h"
#include "state/TempGameManager.h"
#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Ui.h"
#include "turn/OfflinePlayerController.h"

using namespace crossrace;
using engine::room::RoomClient;

namespace {

constexpr const char* kLocalId = "00000000000000aa";

// The menu of a logged-in player "Ana", reached through the start scene, with
// a stand-in board scene.
struct OfflineSetup : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};

    // The preferences must be filled before the start scene loads, because that scene decides from
    // them whether to go on to the menu. The board stub is registered after the full set of scenes
    // so that it takes the real board's place. Tests that need the real one call RegisterAllScenes
    // again. The closing assertion stops a test early if the start scene led anywhere but the
    // menu.
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Preferences::SetString("login", "yes");
        engine::Preferences::SetString("PlayerName", "Ana");
        engine::Preferences::SetString("localplayerid", kLocalId);
        scenes::RegisterAllScenes();
        engine::Engine::RegisterScene(scenes::kOfflinePlay, [](engine::Engine& e) { e.CreateObject("Board"); });
        engine.LoadSceneNow(scenes::kStart);
        driver.Frame();
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    }

    // Usable once the start scene has loaded, since that scene creates the instance dereferenced
    // here.
    TempGameManager& Temp() { return *TempGameManager::instance; }
    OfflineGamePlaySelectionUI* Screen() {
        return driver.Get<OfflineGamePlaySelectionUI>("OfflineGamePlaySelection");
    }
    // Gives the interactable flags in button order. The chosen option is the one that cannot be
    // pressed, so {true, false, true} means that the second option is selected.
    std::vector<bool> Pressable(const std::vector<engine::Button*>& buttons) {
        std::vector<bool> out;
        for (auto* b : buttons) out.push_back(b->interactable);
        return out;
    }
};

// The number after the prefix, or -1 when the name is not prefix + number.
int NumberAfter(const std::string& name, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. A bare prefix is turned away too, so the conversion below never gets an empty string.
    // "_Bot17" gives 17, while "_Bot" and "_Bot1x" both give -1.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return -1;
    std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

}  // namespace

// Each case plays one full path from a fresh menu to the board. The count, its enum value and the
// length of the seat list are checked separately because they are stored separately and have to
// agree.
TEST_F(OfflineSetup, PlayWritesTheSeatListOfAnOfflineMatchAndOpensTheBoard) {
    struct Case {
        const char* opener;
        const char* seats;  // the seat-count button pressed, "" for the default
        int count;
        NumberOfPlayers countEnum;
        bool bots;
        const char* prefix;
    };
    const Case cases[] = {
        {"PlayVsComputerButton", "", 2, NumberOfPlayers::TwoPlayers, true, "_Bot"},
        {"PlayVsComputerButton", "CpuPage/Seats3", 3, NumberOfPlayers::ThreePlayers, true, "_Bot"},
        {"PlayVsComputerButton", "CpuPage/Seats4", 4, NumberOfPlayers::FourPlayers, true, "_Bot"},
        {"PlayWithFriendsButton", "", 2, NumberOfPlayers::TwoPlayers, false, "_Player"},
        {"PlayWithFriendsButton", "FriendsPage/Seats4", 4, NumberOfPlayers::FourPlayers, false, "_Player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + " " + c.seats);
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
        // Both values survive from the previous case. They are set to something other than the
        // expected result so that the checks below prove that Play changed them.
        RoomClient::Instance().SetOfflineMode(false);
        Temp().selectedGameMode = SelectedGameMode::Classic;

        driver.Click(c.opener);
        // An empty string starts with its terminating zero, so the click is skipped and the page
        // keeps its default of two seats.
        if (*c.seats) driver.Click(c.seats);
        driver.Click("OfflineGamePlaySelection/PlayButton");

        EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
        EXPECT_EQ(Temp().selectedGameMode, SelectedGameMode::Offline);
        EXPECT_TRUE(RoomClient::Instance().OfflineMode());
        EXPECT_EQ(Temp().numberOfPlayers, c.count);
        EXPECT_EQ(Temp().numberOfPlayersEnum, c.countEnum);
        const auto& seats = Temp().playersInfo;
        ASSERT_EQ(seats.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(seats[0].playerIndex, 0);
        EXPECT_FALSE(seats[0].isBot);
        EXPECT_EQ(seats[0].playerName, "Ana");
        EXPECT_EQ(seats[0].userId, kLocalId);
        std::set<std::string> ids;
        // Seat 0 is the local player and was checked above, so the loop starts at 1. With four
        // seats it covers 1, 2 and 3.
        for (int k = 1; k < c.count; ++k) {
            EXPECT_EQ(seats[k].playerIndex, k);
            EXPECT_EQ(seats[k].isBot, c.bots);
            int n = NumberAfter(seats[k].userId, c.prefix);
            EXPECT_GE(n, 1) << seats[k].userId;
            EXPECT_LE(n, 1998) << seats[k].userId;
            // A computer player is named by its id (its panel gives it a name of the catalogue);
            // a friend is "Player 2", "Player 3", ... unless they type a name.
            EXPECT_EQ(seats[k].playerName, c.bots ? seats[k].userId : "Player " + std::to_string(k + 1));
        }
        // A set drops duplicates, so equal sizes prove that no two seats share an id, the local
        // player's included.
        for (const auto& s : seats) ids.insert(s.userId);
        EXPECT_EQ(ids.size(), seats.size());
    }
}

// The selection is an index into the seat buttons and not a number of seats: index 0 stands for
// two seats, 1 for three and 2 for four. Both pages share this one index, so opening a page has to
// reset the buttons of both, or the hidden page would show a choice that no longer holds.
TEST_F(OfflineSetup, SwitchingThePageResetsBothPagesToTwoSeats) {
    driver.Click("PlayVsComputerButton");
    EXPECT_TRUE(driver.IsShown("CpuPage"));
    EXPECT_FALSE(driver.IsShown("FriendsPage"));
    driver.Click("CpuPage/Seats4");
    EXPECT_EQ(Screen()->selectedPlayers, 2);
    // Four seats is the third button, so index 2 is the one that can no longer be pressed.
    EXPECT_EQ(Pressable(Screen()->CPU_PlayerSelection), (std::vector<bool>{true, true, false}));
    // The chosen count cannot be pressed again.
    driver.Click("CpuPage/Seats4");
    EXPECT_EQ(Screen()->selectedPlayers, 2);

    driver.Click("OfflineGamePlaySelection/BackButton");
    EXPECT_FALSE(driver.IsShown("OfflineGamePlaySelection"));
    driver.Click("PlayWithFriendsButton");
    EXPECT_TRUE(driver.IsShown("FriendsPage"));
    EXPECT_FALSE(driver.IsShown("CpuPage"));
    EXPECT_FALSE(Screen()->isVsCpuSelected);
    EXPECT_EQ(Screen()->selectedPlayers, 0);
    // The computer page was left at four seats, yet its first button is now the chosen one
    // although only the friends page was opened.
    EXPECT_EQ(Pressable(Screen()->CPU_PlayerSelection), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Pressable(Screen()->VS_PlayerSelection), (std::vector<bool>{false, true, true}));
}

// Play does not start the match while a connection is open. It asks for the disconnection and
// leaves the rest to the handler of the disconnect report, so the seat list stays empty until that
// report arrives.
TEST_F(OfflineSetup, PlayWhileConnectedDisconnectsAndWaitsForTheReport) {
    driver.Click("PlayVsComputerButton");
    RoomClient::Instance().SetConnected(true);

    // The button is pressed directly because driver.Click also lets the engine run on, as the
    // scene checks right after it in other tests show. The state between the press and the report
    // could not be seen then.
    driver.Get<engine::Button>("OfflineGamePlaySelection/PlayButton")->Click();
    EXPECT_FALSE(RoomClient::Instance().IsConnected());
    EXPECT_FALSE(engine.IsLoadingScene());
    EXPECT_TRUE(Temp().playersInfo.empty());

    driver.Frame();  // the service reports the disconnection
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    EXPECT_EQ(Temp().playersInfo.size(), 2u);
}

TEST_F(OfflineSetup, ListensForDisconnectionsOnlyWhileTheScreenExists) {
    auto& client = RoomClient::Instance();
    driver.Click("PlayWithFriendsButton");
    driver.Click("OfflineGamePlaySelection/BackButton");
    // Going back only hides the screen. It still exists and stays subscribed, which is why the
    // count is 1 and not 0.
    EXPECT_EQ(client.onDisconnected.Count(), 1u);

    // A disconnection starts the match even without Play.
    client.SetConnected(true);
    client.Disconnect();
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    // Loading the board removed the menu and the screen with it, and the subscription has to go at
    // the same time. A handler left behind would start another match on a later disconnection.
    EXPECT_EQ(client.onDisconnected.Count(), 0u);

    // Gone with the menu: a later disconnection starts nothing.
    auto loads = engine.ScenesLoaded();
    client.SetConnected(true);
    client.Disconnect();
    driver.Frame();
    // The first frame delivers the report, and the second would carry out a scene load if the
    // report had asked for one.
    driver.Frame();
    EXPECT_EQ(engine.ScenesLoaded(), loads);
}

TEST_F(OfflineSetup, ARepeatedDrawGivesTheSeatAnotherNumber) {
    // A seed whose first two draws are the same number.
    std::uint64_t seed = 0;
    // Doubles as the flag that ends the search. Draws start at 1, so 0 can only mean that nothing
    // has been found yet.
    int repeated = 0;
    // The draws run from 1 to 1998, so about one seed in 1998 repeats its first number at once.
    // The range of almost 200000 seeds therefore holds about a hundred matches, and the search
    // stops at the first.
    for (std::uint64_t s = 1; s < 200000 && !repeated; ++s) {
        engine::Random::InitState(s);
        int a = engine::Random::Range(1, 1999);
        // The comma joins both assignments into one statement, so the seed and its repeated number
        // are stored together.
        if (engine::Random::Range(1, 1999) == a) seed = s, repeated = a;
    }
    ASSERT_NE(repeated, 0);

    // The search has moved the generator on, so the seed is set again. The two computer seats must
    // be the first to draw after this point: a draw made while the page opens would shift the
    // sequence, and the first seat would not get the repeated number.
    engine::Random::InitState(seed);
    driver.Click("PlayVsComputerButton");
    driver.Click("CpuPage/Seats3");
    driver.Click("OfflineGamePlaySelection/PlayButton");
    const auto& seats = Temp().playersInfo;
    ASSERT_EQ(seats.size(), 3u);
    EXPECT_EQ(seats[1].userId, "_Bot" + std::to_string(repeated));
    // The second draw equals the first by construction, so a different id here shows that the
    // number was drawn again.
    EXPECT_NE(seats[2].userId, seats[1].userId);
    EXPECT_GE(NumberAfter(seats[2].userId, "_Bot"), 1);
}

// Three options exist, with indexes 0 to 2, so 3 and -1 lie just past either end. Each refused
// call logs one line and leaves the selection and the buttons alone.
TEST_F(OfflineSetup, AnUnknownSeatOptionChangesNothing) {
    driver.Click("PlayVsComputerButton");
    driver.Click("CpuPage/Seats3");
    Screen()->SetNoOfPlayersFromVS_CPU(3);
    Screen()->SetNoOfPlayersFromVS_Players(-1);
    // Still the index for three seats, which was chosen with the button before the two refused
    // calls.
    EXPECT_EQ(Screen()->selectedPlayers, 1);
    EXPECT_EQ(Pressable(Screen()->CPU_PlayerSelection), (std::vector<bool>{true, false, true}));

    // Writing the field goes round the check in the setters, so starting the match has to check
    // the index by itself. Without that no valid seat count would exist for it.
    Screen()->selectedPlayers = 5;
    Screen()->SetAndStartScene();
    driver.Frame();
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
    EXPECT_TRUE(Temp().playersInfo.empty());
    // Two lines come from the setters and one from the refused start.
    EXPECT_EQ(log.CountPrefix("No seat option"), 3);
}

TEST_F(OfflineSetup, ModeTextsSelectTheModeWithoutRegardToCase) {
    using M = SelectedGameMode;
    auto* modes = driver.Get<ModeSelectionManager>("ModeSelectionManager");
    struct Case {
        const char* text;
        M before;
        M after;
    };
    for (auto c : {Case{"Classic", M::Offline, M::Classic}, Case{"CLASSIC", M::Offline, M::Classic},
                   Case{"classic", M::Offline, M::Classic}, Case{"rAiD", M::Offline, M::Raid},
                   Case{"Terminate", M::Offline, M::Terminate}, Case{"OFFLINE", M::Raid, M::Offline},
                   // Texts that name no mode leave it as it was.
                   Case{"TeamBattle", M::Raid, M::Raid}, Case{"", M::Raid, M::Raid},
                   Case{"classic ", M::Raid, M::Raid}}) {
        SCOPED_TRACE(c.text);
        // Where a text names a mode, the starting value differs from the expected one, so a call
        // that did nothing would fail. Where it names none, both are the same. The entry "classic
        // " shows that spaces are not trimmed.
        Temp().selectedGameMode = c.before;
        modes->OnClick_ModeButton(c.text);
        EXPECT_EQ(Temp().selectedGameMode, c.after);
    }
}

TEST_F(OfflineSetup, TheMenuModeButtonsChooseTheMode) {
    for (auto [button, mode] : {std::pair{"RaidButton", SelectedGameMode::Raid},
                                std::pair{"TerminateButton", SelectedGameMode::Terminate},
                                std::pair{"ClassicButton", SelectedGameMode::Classic}}) {
        driver.Click(button);
        EXPECT_EQ(Temp().selectedGameMode, mode) << button;
        EXPECT_EQ(Temp().onlineMode, mode) << button;
    }
    EXPECT_EQ(driver.TextOf("TerminateButton"), "Quick");
}

// A Raid against the computer is the last match played, not the online choice.
TEST_F(OfflineSetup, AnOfflineMatchLeavesTheMenusOnlineModeAsItWas) {
    driver.Click("TerminateButton");
    driver.Click("PlayVsComputerButton");
    driver.Click("CpuPage/Mode2");  // Raid
    driver.Click("OfflineGamePlaySelection/PlayButton");
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    EXPECT_EQ(Temp().selectedGameMode, SelectedGameMode::Raid);

    engine.LoadScene(scenes::kMenu);
    driver.Frame();
    EXPECT_EQ(Temp().onlineMode, SelectedGameMode::Terminate);
    auto colour = [&](const char* b) { return driver.Get<engine::Image>(b)->color; };
    EXPECT_EQ(colour("TerminateButton"), scenes::ui::Style::accent);
    EXPECT_NE(colour("RaidButton"), scenes::ui::Style::accent);
}

// A seat's colour decides its position on the screen, so the test reads colours back as names by
// position. In the last case the first friend takes the next colour twice and ends at position 3,
// while Player 3 and Player 4 stand at 1 and 2: a colour that is taken changes hands and is never
// shared.
TEST_F(OfflineSetup, FriendsPlayUnderTheirNamesInTheColoursTheyChose) {
    scenes::RegisterAllScenes();  // the real board this time
    struct Case {
        const char* seats;
        // The number k addresses the field "Player" k + 1, because the local player is the first.
        // {2, "  Cy "} therefore fills Player3/Name, and the expected "Cy" shows that the outer
        // spaces are trimmed.
        std::vector<std::pair<int, std::string>> typed;  // player (from 1), name
        // Uses the same numbering. A friend listed twice presses the button twice.
        std::vector<int> colourClicks;                   // players who take the next colour
        std::vector<std::string> byPosition;             // names at screen positions 0-3, "" for none
    };
    const Case cases[] = {
        {"FriendsPage/Seats2", {}, {}, {"Ana", "", "Player 2", ""}},
        {"FriendsPage/Seats3", {{2, "  Cy "}}, {2}, {"Ana", "Cy", "Player 2", ""}},
        {"FriendsPage/Seats4", {{1, "Bea"}, {3, "Dee"}}, {1}, {"Ana", "Player 3", "Bea", "Dee"}},
        {"FriendsPage/Seats4", {}, {1, 1}, {"Ana", "Player 3", "Player 4", "Player 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
        driver.Click("PlayWithFriendsButton");
        driver.Click(c.seats);
        // The names of the last match are offered again; each case starts without.
        for (int player = 1; player < 4; ++player)
            driver.Get<engine::InputField>("FriendsPage/Player" + std::to_string(player + 1) + "/Name")->SetText("");
        for (auto& [player, name] : c.typed) driver.Type("FriendsPage/Player" + std::to_string(player + 1) + "/Name", name);
        for (int player : c.colourClicks) driver.Click("FriendsPage/Player" + std::to_string(player + 1) + "/Colour");
        driver.Click("OfflineGamePlaySelection/PlayButton");
        ASSERT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
        driver.Frame();
        // Starts with four empty names, so a position without a player stays "" and matches the
        // expected list.
        std::vector<std::string> byPosition(4);
        for (auto* seat : OfflineGameplay::instance->OfflinePlayerControllers) {
            // Pawns are named by the board position they belong to: "Pawn 2.0".
            int position = seat->pawns[0]->gameObject()->name()[5] - '0';
            byPosition[static_cast<std::size_t>(position)] = seat->myPlayer;
            EXPECT_EQ(seat->GetPlayerUiInfo()->playerName->text, seat->myPlayer);
            // Position 0 belongs to the local player, whose id comes from the preferences and has
            // no such prefix.
            if (position != 0) {
                EXPECT_GE(NumberAfter(seat->GetUserId(), "_Player"), 1) << "ids stay as they are";
            }
        }
        EXPECT_EQ(byPosition, c.byPosition);
    }
}

// Play is refused while two names are equal, and a message tells the reason on the page.
TEST_F(OfflineSetup, FriendsNeedNamesOfTheirOwn) {
    driver.Click("PlayWithFriendsButton");
    driver.Click("FriendsPage/Seats3");
    // Here the number is the one in the field's name, without the shift of the test above. "ANA"
    // clashes with the local "Ana" when case is ignored, and "Player 2" clashes with the default
    // name of the second player, whose own field is empty.
    for (auto [player, name] : {std::pair{2, "ANA"}, std::pair{3, "Player 2"}}) {
        SCOPED_TRACE(name);
        driver.Type("FriendsPage/Player" + std::to_string(player) + "/Name", name);
        driver.Click("OfflineGamePlaySelection/PlayButton");
        EXPECT_EQ(engine.ActiveSceneName(), scenes::kMenu);
        EXPECT_EQ(driver.TextOf("FriendsPage/Message"), OfflineGamePlaySelectionUI::SameNameMessage);
        // Emptying the field brings back the default name and must clear the message at once,
        // without another press of Play. It also keeps the first clash out of the second case.
        driver.Get<engine::InputField>("FriendsPage/Player" + std::to_string(player) + "/Name")->SetText("");
        EXPECT_EQ(driver.TextOf("FriendsPage/Message"), "");
    }
    driver.Click("OfflineGamePlaySelection/PlayButton");
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
}

TEST_F(OfflineSetup, AgainstTheComputerThePlayerPicksModeStrengthAndTimer) {
    // Puts the real scenes back in place of the stub board.
    scenes::RegisterAllScenes();
    struct Case {
        const char* mode;  // buttons of the page
        const char* strength;
        const char* timer;
        SelectedGameMode chosen;
        BotStrength strengthChosen;
        int seconds;
        // Raid is played in the same scene as a plain offline match, while Terminate opens a scene
        // of its own.
        const char* scene;
    };
    const Case cases[] = {
        {"", "", "", SelectedGameMode::Offline, BotStrength::Normal, 15, scenes::kOfflinePlay},
        {"CpuPage/Mode1", "CpuPage/Strength0", "CpuPage/Timer1", SelectedGameMode::Terminate, BotStrength::Easy, 30,
         scenes::kTerminateMode},
        {"CpuPage/Mode2", "CpuPage/Strength2", "CpuPage/Timer2", SelectedGameMode::Raid, BotStrength::Hard, 0,
         scenes::kOfflinePlay},
    };
    // The order of the cases matters. The page remembers its last choices, so the case that
    // presses nothing has to run first to see the defaults: Offline, Normal and 15 seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        engine.LoadScene(scenes::kMenu);
        driver.Frame();
        RoomClient::Instance().SetOfflineMode(false);
        driver.Click("PlayVsComputerButton");
        for (const char* button : {c.mode, c.strength, c.timer})
            if (*button) driver.Click(button);
        driver.Click("OfflineGamePlaySelection/PlayButton");
        EXPECT_EQ(engine.ActiveSceneName(), c.scene);
        EXPECT_EQ(Temp().selectedGameMode, c.chosen);
        EXPECT_EQ(Temp().botStrength, c.strengthChosen);
        EXPECT_EQ(Temp().turnTimerSeconds, c.seconds);
        EXPECT_TRUE(RoomClient::Instance().OfflineMode());
        // Quick and Raid keep their room on this device, as the board expects of those modes.
        EXPECT_EQ(RoomClient::Instance().InRoom(), c.chosen != SelectedGameMode::Offline);
    }
    // The next visit offers the last choices again.
    engine.LoadScene(scenes::kMenu);
    driver.Frame();
    driver.Click("PlayVsComputerButton");
    // The last case chose the third mode and the third timer, so these are the buttons that cannot
    // be pressed on return.
    EXPECT_FALSE(driver.Get<engine::Button>("CpuPage/Mode2")->interactable) << "Raid is the chosen mode";
    EXPECT_FALSE(driver.Get<engine::Button>("CpuPage/Timer2")->interactable);
}
