#include "lobby/test.h"

#include <string>

#include "lobby/RoomSetupManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/DecimalText.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace {

void test::Awake() {
    button_ = gameObject()->GetComponent<engine::Button>();
    if (button_) button_->onClick += [this] { playgame(); };
}

void test::Update() {
    int seats = TempGameManager::instance ? TempGameManager::instance->numberOfPlayers : 0;
    if (betamt) betamt->text = bet_ == 0 ? "Free" : DecimalText(bet_);
    std::string why;
    auto* lobby = gameObject()->engine().FindObjectOfType<RoomSetupManager>(true);
    bool affordable = !lobby || lobby->CanAfford(bet_, &why);
    // A free match has no pool to win.
    if (winamt)
        winamt->text = bet_ == 0
                           ? "For fun"
                           : CurrentRoomInfoController::Coins(CurrentRoomInfoController::WinnerPrize(bet_, seats));
    if (winamt) winamt->gameObject()->SetActive(affordable);
    if (reason) {
        reason->text = affordable ? "" : why;
        reason->gameObject()->SetActive(!affordable);
    }
    if (button_) button_->interactable = affordable;
}

void test::playgame() {
    auto* lobby = gameObject()->engine().FindObjectOfType<RoomSetupManager>(true);
    if (!lobby || !lobby->CanAfford(bet_)) return;
    if (friends) {
        lobby->betamt_ = static_cast<int>(bet_);
        lobby->OnClick_BetAmount(static_cast<float>(lobby->betamt_));
    } else {
        lobby->startgame(bet_);
    }
}

}  // namespace crossrace
