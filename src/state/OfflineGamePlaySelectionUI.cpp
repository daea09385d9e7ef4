#include "state/OfflineGamePlaySelectionUI.h"

#include <algorithm>

#include "platform/core/Random.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace {

namespace {
constexpr std::int32_t kOptionCount = 3;

bool IsOption(std::int32_t option) { return option >= 0 && option < kOptionCount; }
}  // namespace

void OfflineGamePlaySelectionUI::Awake() {
    _disconnectedSubscription = engine::room::RoomClient::Instance().onDisconnected += [this] { OnDisconnected(); };
}

void OfflineGamePlaySelectionUI::OnDestroy() {
    engine::room::RoomClient::Instance().onDisconnected -= _disconnectedSubscription;
}

void OfflineGamePlaySelectionUI::SetCpuSelected(bool value) {
    isVsCpuSelected = value;
    SetNoOfPlayersFromVS_CPU(0);
    SetNoOfPlayersFromVS_Players(0);
}

void OfflineGamePlaySelectionUI::SetNoOfPlayersFromVS_Players(std::int32_t noOfPlayers) {
    SelectOption(VS_PlayerSelection, noOfPlayers);
}

void OfflineGamePlaySelectionUI::SetNoOfPlayersFromVS_CPU(std::int32_t noOfPlayers) {
    SelectOption(CPU_PlayerSelection, noOfPlayers);
}

void OfflineGamePlaySelectionUI::SelectOption(std::vector<engine::Button*>& buttons, std::int32_t option) {
    if (!IsOption(option)) {
        CustomLogger::ShowErrorLog("No seat option " + std::to_string(option));
        return;
    }
    selectedPlayers = option;
    // The chosen option is the one button that cannot be pressed.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]) buttons[i]->interactable = static_cast<std::int32_t>(i) != option;
}

void OfflineGamePlaySelectionUI::OnClick_Play() {
    auto& client = engine::room::RoomClient::Instance();
    if (client.IsConnected()) {
        // The disconnection handler goes on once the service reports it.
        client.Disconnect();
        return;
    }
    SetAndStartScene();
}

void OfflineGamePlaySelectionUI::OnDisconnected() { SetAndStartScene(); }

void OfflineGamePlaySelectionUI::SetAndStartScene() {
    auto* temp = TempGameManager::instance;
    if (!temp) {
        CustomLogger::ShowErrorLog("No TempGameManager to take the offline match");
        return;
    }
    if (!IsOption(selectedPlayers)) {
        CustomLogger::ShowErrorLog("No seat option " + std::to_string(selectedPlayers));
        return;
    }

    temp->selectedGameMode = SelectedGameMode::Offline;
    auto& client = engine::room::RoomClient::Instance();
    client.SetOfflineMode(true);
    temp->playersInfo.clear();

    static constexpr NumberOfPlayers kEnums[kOptionCount] = {
        NumberOfPlayers::TwoPlayers, NumberOfPlayers::ThreePlayers, NumberOfPlayers::FourPlayers};
    temp->numberOfPlayers = selectedPlayers + 2;
    temp->numberOfPlayersEnum = kEnums[selectedPlayers];

    temp->playersInfo.emplace_back(0, false, client.NickName, GameManager::Instance().MyPlayFabId);
    const std::string prefix = isVsCpuSelected ? "_Bot" : "_Player";
    for (std::int32_t seat = 1; seat < temp->numberOfPlayers; ++seat) {
        std::string name = UnusedSeatName(prefix);
        temp->playersInfo.emplace_back(seat, isVsCpuSelected, name, name);
    }

    temp->LoadSceneBasedOnAddedIndex("offlineplay");
}

std::string OfflineGamePlaySelectionUI::UnusedSeatName(const std::string& prefix) const {
    // The board sorts and finds seats by user id, so a repeated draw is drawn again.
    const auto& seats = TempGameManager::instance->playersInfo;
    for (;;) {
        std::string name = prefix + std::to_string(engine::Random::Range(1, 1999));
        bool taken = std::any_of(seats.begin(), seats.end(), [&](const auto& s) { return s.userId == name; });
        if (!taken) return name;
    }
}

}  // namespace crossrace
