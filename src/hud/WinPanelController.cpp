/*
 * Activates the banner and writes the winner's line; without a text object the banner still
 * appears.
 */
#include "hud/WinPanelController.h"

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace crossrace {

void WinPanelController::SetPlayerWon(const std::string& playerIndex) {
    gameObject()->SetActive(true);
    if (playerWonText) playerWonText->text = "Player " + playerIndex + "\nWon the Game";
}

}  // namespace crossrace
