#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "state/AppConstants.h"
#include "state/BotStrength.h"
#include "state/Enumerations.h"

namespace engine {
class Button;
}

namespace crossrace {

// The offline set-up screen: friends on this device or computer players, two
// to four seats. Play writes the seat list of a match on this device into
// TempGameManager and opens the board.
//
// Against the computer the player also picks the mode (Classic, Quick - the
// clock of Terminate - or Raid) and the computer's strength; friends pick
// their names and the colour each plays. Both pick the turn timer.
//
// While the screen exists, a reported disconnection starts the match: Play
// disconnects first when the device is online and goes on from there.
class OfflineGamePlaySelectionUI : public engine::Component {
public:
    static constexpr int kMaxPlayers = 4;
    static constexpr std::size_t kMaxNameLength = 16;  // characters
    static constexpr const char* SameNameMessage = "Each player needs a name of their own.";

    std::vector<engine::Button*> CPU_PlayerSelection;  // 2, 3, 4 seats
    std::int32_t selectedPlayerIn_Cpu = 0;
    std::vector<engine::Button*> VS_PlayerSelection;  // 2, 3, 4 seats
    std::int32_t selectedPlayerIn_Vs = 0;
    bool isVsCpuSelected = false;
    std::int32_t selectedPlayers = 0;  // 0: two seats, 1: three, 2: four

    // Against the computer: Offline (shown as Classic), Terminate (Quick) or Raid.
    SelectedGameMode versusComputerMode = SelectedGameMode::Offline;
    BotStrength botStrength = BotStrength::Normal;
    // 0: no countdown.
    std::int32_t turnTimerSeconds = AppConstants::TimeForMoveTimer;
    // By player (0 is this device's player, who sits first): the name typed
    // (empty for the default "Player 2" ...) and the seat played, a position
    // in the match's seats from 0.
    std::array<std::string, kMaxPlayers> typedNames;
    std::array<std::int32_t, kMaxPlayers> seatOf{0, 1, 2, 3};

    // Takes the last set-up of this run from TempGameManager, to offer it again.
    void OfferLastSetUp();

    void SetCpuSelected(bool value);
    void SetNoOfPlayersFromVS_Players(std::int32_t noOfPlayers);
    void SetNoOfPlayersFromVS_CPU(std::int32_t noOfPlayers);
    void OnClick_Play();
    void SetAndStartScene();

    // The choices beyond the seat count. A mode or timer not offered changes nothing.
    void SetVersusComputerMode(SelectedGameMode mode);
    void SetBotStrength(BotStrength strength) { botStrength = strength; }
    void SetTurnTimer(std::int32_t seconds);
    void SetTypedName(int player, const std::string& typed);
    // The friend takes the next seat; whoever had it takes the friend's.
    void NextSeatFor(int player);

    int SeatCount() const { return selectedPlayers + 2; }
    // The name a friend plays under: what was typed, or "Player 2" ...
    std::string FriendName(int player) const;
    // Why the friends cannot start like this; empty when they can.
    std::string FriendsProblem() const;
    // The board's screen position of a seat: two seats sit at 0 and 2.
    static int PositionOfSeat(int seat, int seats);

    // Told when Play found a problem (the text), so the screen can show it.
    engine::Callback<const std::string&> onProblem;

protected:
    void Awake() override;

private:
    void OnDisconnected();
    void SelectOption(std::vector<engine::Button*>& buttons, std::int32_t option);
    void SeatFriends();

    engine::Subscription _disconnectedSubscription;
};

}  // namespace crossrace
