/*
 * Gathers tuning numbers and preference key names as static members, so no object is needed to use
 * them. The string keys are inline, which lets every file that includes the header share one
 * definition.
 */
#pragma once

#include <cstdint>
#include <string>

namespace crossrace {

// Game-tuning constants and the names of preference keys.
struct AppConstants {
    static constexpr const char* LoggedInType = "LoggedInType";
    static constexpr float WaitTimeToStartTheGameWithBots = 10.0f;
    static constexpr std::int32_t TimeForMoveTimer = 15;
    static constexpr std::int32_t MaxNumberOfTimesRoomJoinFail = 30;
    static constexpr std::int32_t GuestLoginCoinValue = 5000;
    static constexpr std::int32_t FacebookLoginCoinValue = 20000;
    // The four cell values are not listed by size: empty 10, protected 20, home 30, kill 40.
    // Changing one can alter how it ranks against the others.
    static constexpr std::int32_t CellValueWhenEmpty = 10;
    static constexpr std::int32_t CellValueWhenCanKillEnemyPawn = 40;
    static constexpr std::int32_t CellValueWhenAtProtectedPlace = 20;
    static constexpr std::int32_t CellValueWhenItsHome = 30;

    // Preference-store key names.
    static inline const std::string TitleFirstLoginKey = "TitleFirstLogin";
    // The text, not the member's name, is what the store knows; changing it would leave values
    // saved under the old text unfound.
    static inline const std::string TotalEarningsKey = "TotalEarnings";
    static inline const std::string GamesPlayedKey = "GamesPlayed";
    static inline const std::string TwoPlayerWinsKey = "TwoPlayerWins";
    static inline const std::string FourPlayerWinsKey = "FourPlayerWins";
    static inline const std::string PlayerName = "PlayerName";
    static inline const std::string CoinsKey = "Coins";
    static inline const std::string ChatsKey = "Chats";
    static inline const std::string EmojiKey = "Emoji";
    // Holds a position in the avatar list or -1 for an uploaded picture, so reordering that list
    // changes what a stored number shows.
    static inline const std::string AvatarIndexKey = "AvatarIndex";
    static inline const std::string FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
    static inline const std::string FacebookId = "FacebookID";
    static inline const std::string PlayerAvatarUrl = "PlayerAvatarUrl";
};

}  // namespace crossrace
