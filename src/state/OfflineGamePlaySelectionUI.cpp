#include "state/OfflineGamePlaySelectionUI.h"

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
    temp->SeatThisDevice(selectedPlayers + 2, isVsCpuSelected, client.NickName, GameManager::Instance().MyPlayFabId);

    temp->LoadSceneBasedOnAddedIndex("offlineplay");
}

}  // namespace crossrace
