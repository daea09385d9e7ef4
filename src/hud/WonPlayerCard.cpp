#include "hud/WonPlayerCard.h"

#include "hud/PlayerInfoUIController.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "turn/OfflinePlayerController.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace {

void WonPlayerCard::SetPlayerInfo(int wonIndex, OfflinePlayerController* seat, const CurrentRoomInfoController* table) {
    gameObject()->SetActive(true);
    auto* panel = seat->GetPlayerUiInfo();
    if (playerNameText) playerNameText->text = seat->myPlayer;
    if (pointsText) pointsText->text = std::to_string(panel->PlayerScore);
    if (prizeAmount) {
        std::string prize = "0";
        if (const auto* label = table ? table->PlaceLabel(wonIndex) : nullptr) prize = label->text;
        prizeAmount->text = prize;
        // A match without a stake has no money to show, not even a 0.
        prizeAmount->gameObject()->SetActive(table && table->Paid());
    }
    if (playerAvatar && panel->playerImage) playerAvatar->sprite = panel->playerImage->sprite;
    if (computerBadge) computerBadge->SetActive(PlayerInfoUIController::IsRoomComputer(*seat));
}

}  // namespace crossrace
