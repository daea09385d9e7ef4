#include "hud/ErrorPanelController.h"

#include "match/OfflineGameplay.h"
#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"

namespace crossrace {

void ErrorPanelController::ShowErrorPanel(const std::string& reason) {
    gameObject()->SetActive(true);
    if (reasonText) reasonText->text = reason;
    const bool quit = reason == QuitReason;
    if (closeButton) closeButton->SetActive(!quit);
    CancelInvoke("CloseQuitNotice");
    if (quit) Invoke("CloseQuitNotice", QuitNoticeSeconds, [this] { OnClick_Close(); });
}

void ErrorPanelController::OnClick_Close() {
    if (engine::room::RoomClient::Instance().InRoom()) {
        gameObject()->SetActive(false);
        return;
    }
    if (auto* game = OfflineGameplay::instance) game->OnClick_HomeBtn();
}

}  // namespace crossrace
