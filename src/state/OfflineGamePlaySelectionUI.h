#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Button;
}

namespace crossrace {

// The offline set-up screen: friends on this device or computer players, two
// to four seats. Play writes the seat list of an Offline match into
// TempGameManager and opens the board.
//
// While the screen exists, a reported disconnection starts the match: Play
// disconnects first when the device is online and goes on from there.
class OfflineGamePlaySelectionUI : public engine::Component {
public:
    std::vector<engine::Button*> CPU_PlayerSelection;  // 2, 3, 4 seats
    std::int32_t selectedPlayerIn_Cpu = 0;
    std::vector<engine::Button*> VS_PlayerSelection;  // 2, 3, 4 seats
    std::int32_t selectedPlayerIn_Vs = 0;
    bool isVsCpuSelected = false;
    std::int32_t selectedPlayers = 0;  // 0: two seats, 1: three, 2: four

    void SetCpuSelected(bool value);
    void SetNoOfPlayersFromVS_Players(std::int32_t noOfPlayers);
    void SetNoOfPlayersFromVS_CPU(std::int32_t noOfPlayers);
    void OnClick_Play();
    void SetAndStartScene();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnDisconnected();
    void SelectOption(std::vector<engine::Button*>& buttons, std::int32_t option);

    engine::Callback<>::Id _disconnectedSubscription = 0;
};

}  // namespace crossrace
