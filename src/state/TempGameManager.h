#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "state/AppConstants.h"
#include "state/BotStrength.h"
#include "state/Enumerations.h"
#include "state/NumberOfPlayersAndIsBot.h"

namespace crossrace {

// Carries the settings of the next match from the menu and lobby screens into
// the board scene. Survives scene loads; the first live one wins and a later
// copy removes its component (its object stays).
class TempGameManager : public engine::Component {
public:
    SelectedGameMode selectedGameMode = SelectedGameMode::Offline;
    NumberOfPlayers numberOfPlayersEnum = NumberOfPlayers::TwoPlayers;
    std::int32_t numberOfPlayers = 2;
    float betAmount = 0;
    std::vector<NumberOfPlayersAndIsBot> playersInfo;
    static inline TempGameManager* instance = nullptr;
    std::int32_t tournamentId = 0;
    std::string RoomNumber;
    // Strength of the computer players in a match on this device.
    BotStrength botStrength = BotStrength::Normal;
    // Seconds of a turn's countdown in a match on this device; 0: no countdown.
    // Online it is always AppConstants::TimeForMoveTimer.
    std::int32_t turnTimerSeconds = AppConstants::TimeForMoveTimer;
    // The offline set-up's last choices, offered again when it opens: the mode
    // against the computer (Offline is its Classic) and the friends' names.
    SelectedGameMode versusComputerMode = SelectedGameMode::Offline;
    std::vector<std::string> friendNames;
    // The menu's and the lobby's mode for online play, apart from the mode of
    // the match played last (which may have been an offline Raid).
    SelectedGameMode onlineMode = SelectedGameMode::Classic;

    // The seat list of a match played on this device alone, with no stake: the local player
    // first, then seats with the ids "_Bot" or "_Player" and distinct numbers;
    // a computer seat's name is its id, a friend's is "Player 2", "Player 3", ...
    // in the order the board seats them after the local player.
    void SeatThisDevice(int seats, bool bots, const std::string& localName, const std::string& localId);

    // Loads the scene of that name in place of the current one.
    void LoadSceneBasedOnAddedIndex(const std::string& scenename);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace crossrace
