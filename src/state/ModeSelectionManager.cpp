#include "state/ModeSelectionManager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "state/CustomLogger.h"
#include "state/TempGameManager.h"

namespace crossrace {

void ModeSelectionManager::OnClick_ModeButton(const std::string& selectedGameMode) {
    std::string text = selectedGameMode;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    std::optional<SelectedGameMode> mode;
    if (text == "classic")
        mode = SelectedGameMode::Classic;
    else if (text == "raid")
        mode = SelectedGameMode::Raid;
    else if (text == "terminate")
        mode = SelectedGameMode::Terminate;
    else if (text == "offline")
        mode = SelectedGameMode::Offline;
    if (!mode) return;

    if (!TempGameManager::instance) {
        CustomLogger::ShowErrorLog("No TempGameManager to take the game mode");
        return;
    }
    TempGameManager::instance->selectedGameMode = *mode;
    if (*mode != SelectedGameMode::Offline) TempGameManager::instance->onlineMode = *mode;
}

}  // namespace crossrace
