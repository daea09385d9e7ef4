/*
 * Pins down values that other code and stored data can depend on: the initial fields of the shared
 * GameManager, enum numbers and names, log texts and tuning constants. Most checks are plain
 * comparisons, so changing one of these values means changing it here too. The logger tests also
 * check when a line is built at all.
 */
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/NumberOfPlayersAndIsBot.h"

using namespace crossrace;

TEST(GameManager, AFreshRecordHasTheInitialValues) {
    auto& gm = GameManager::Instance();
    EXPECT_EQ(gm.MyName, "PLayer");
    EXPECT_EQ(gm.MyPlayFabId, "1");
    // Empty until WebApi::ApplyConfiguredUrl fills it in.
    EXPECT_EQ(gm.adminurl, "");
    EXPECT_EQ(gm.BotWinLogic, 2);
    EXPECT_TRUE(gm.FriendsStatus.empty());
    EXPECT_FALSE(gm.MyProfilePicUrl.has_value());
    EXPECT_FALSE(gm.NetworkAuthenticationToken.has_value());
    EXPECT_FALSE(gm.PrivateRoomSelected);
    EXPECT_FALSE(gm.IsBotAvailable);
    EXPECT_FALSE(gm.isPlayWithBots);
    EXPECT_EQ(gm.RoomSetupManager, nullptr);
}

TEST(GameManager, EveryCallGivesTheSameRecord) {
    auto& a = GameManager::Instance();
    a.MyName = "Zed";
    auto& b = GameManager::Instance();
    // Both the address and a value written through one reference are compared, so a copy would be
    // noticed.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.MyName, "Zed");
}

TEST(Enumerations, ValuesAndNamesAreFixed) {
    struct Case {
        SelectedGameMode mode;
        int value;
        const char* name;
    };
    // Each name must convert both ways, so ToString and SelectedGameModeFromString have to be
    // changed together.
    for (auto c : {Case{SelectedGameMode::Classic, 10, "Classic"}, Case{SelectedGameMode::Terminate, 11, "Terminate"},
                   Case{SelectedGameMode::Raid, 12, "Raid"}, Case{SelectedGameMode::TeamBattle, 13, "TeamBattle"},
                   Case{SelectedGameMode::Offline, 14, "Offline"}}) {
        EXPECT_EQ(ToInt(c.mode), c.value);
        EXPECT_EQ(ToString(c.mode), c.name);
        EXPECT_EQ(SelectedGameModeFromString(c.name), c.mode);
    }
    // The lookup is case-sensitive, and an unknown name gives an empty optional, not a default
    // mode.
    EXPECT_FALSE(SelectedGameModeFromString("classic").has_value());
    // The numbering runs on from one enum to the next instead of starting again, so inserting a
    // value early on would shift the later ones.
    EXPECT_EQ(ToInt(NumberOfPlayers::FourPlayers), 17);
    EXPECT_EQ(ToInt(EnumRoomEvent::LoadScene), 19);
    EXPECT_EQ(ToInt(MessageEvents::TextMessage), 20);
    EXPECT_EQ(ToInt(GameplayValues::SetTurn), 22);
    EXPECT_EQ(ToInt(GameplayValues::TurnSwitch), 25);
    EXPECT_EQ(ToInt(LoggedInAs::Guest), 28);
    EXPECT_EQ(ToInt(NetworkState::GameFinish), 29);
    EXPECT_EQ(ToString(GameplayValues::DiceRotate), "DiceRotate");
}

TEST(SeatRecord, ConstructorSetsItsFourFields) {
    NumberOfPlayersAndIsBot r(2, true, "_Bot12", "_Bot12");
    EXPECT_EQ(r.playerIndex, 2);
    EXPECT_TRUE(r.isBot);
    EXPECT_EQ(r.playerName, "_Bot12");
    EXPECT_EQ(r.userId, "_Bot12");
    // Not constructor arguments, so these two must have initial values of their own.
    EXPECT_EQ(r.playerImage, nullptr);
    EXPECT_EQ(r.profilePicIndex, 0);
}

TEST(CustomLogger, WritesLinesAsGiven) {
    testing_support::LogCapture log;
    CustomLogger::ShowLog("Now    Ana   Turn");
    // A bool is written as a capitalised word, not as 1 or 0.
    CustomLogger::ShowLog(true);
    CustomLogger::ShowLog(false);
    CustomLogger::ShowErrorLog("Kicking Out the Pawn", nullptr);
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0].second, "Now    Ana   Turn");
    EXPECT_EQ(log.lines()[1].second, "True");
    EXPECT_EQ(log.lines()[2].second, "False");
    EXPECT_TRUE(log.HasError("Kicking Out the Pawn"));
}

TEST(CustomLogger, BuildsALineFromItsMakerOnlyWhenALogTakesIt) {
    int made = 0;
    // Counts its own calls, so both the number of lines built and their order can be read from the
    // text.
    auto line = [&] { return "Sending Dice Value  " + std::to_string(++made); };
    // With stderr off and no capture yet, nothing takes log lines. That is why the capture is
    // declared only further down.
    engine::Log::SetStderr(false);
    ASSERT_TRUE(engine::Log::Quiet());
    CustomLogger::ShowLog(line);
    CustomLogger::ShowErrorLog(line);
    // The setting is static, so it is restored before the check, for the rest of this test and for
    // later ones.
    engine::Log::SetStderr(true);
    EXPECT_EQ(made, 0);

    testing_support::LogCapture log;
    CustomLogger::ShowLog(line);
    CustomLogger::ShowErrorLog(line);
    EXPECT_TRUE(log.Has("Sending Dice Value  1"));
    EXPECT_TRUE(log.HasError("Sending Dice Value  2"));
}

TEST(AppConstants, TuningValues) {
    EXPECT_EQ(AppConstants::TimeForMoveTimer, 15);
    // The four cell values must stay distinct; they rise in steps of ten from 10 to 40.
    EXPECT_EQ(AppConstants::CellValueWhenEmpty, 10);
    EXPECT_EQ(AppConstants::CellValueWhenAtProtectedPlace, 20);
    EXPECT_EQ(AppConstants::CellValueWhenItsHome, 30);
    EXPECT_EQ(AppConstants::CellValueWhenCanKillEnemyPawn, 40);
    EXPECT_EQ(AppConstants::FortuneWheelLastFreeKey, "FortuneWheelLastFreeTime");
}
