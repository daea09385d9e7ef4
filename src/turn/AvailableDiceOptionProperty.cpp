/*
 * Shows a die value on a button and passes a click on to the pop-up's manager. Start connects the
 * button, and a click reports the value held at that moment.
 */
#include "turn/AvailableDiceOptionProperty.h"

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "turn/MovesPopUpManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

void AvailableDiceOptionProperty::Start() {
    _btn = gameObject()->GetComponent<engine::Button>();
    if (_btn) _btn->onClick += [this] { OnClick_Dice(); };
}

void AvailableDiceOptionProperty::SetDiceValue(int value) {
    _diceValue = value;
    auto* image = gameObject()->GetComponent<engine::Image>();
    // Sprites count from 0, so value 4 shows diceSprites[3]. A value without a sprite is still
    // stored; only the picture stays as it was.
    if (image && offlinePlayerController && value >= 1 &&
        value <= static_cast<int>(offlinePlayerController->diceSprites.size()))
        image->sprite = offlinePlayerController->diceSprites[static_cast<std::size_t>(value - 1)];
}

void AvailableDiceOptionProperty::EnableBtn() { gameObject()->SetActive(true); }

void AvailableDiceOptionProperty::DisableBtn() { gameObject()->SetActive(false); }

void AvailableDiceOptionProperty::OnClick_Dice() {
    if (_movesPopUpManager && _diceValue != -1) _movesPopUpManager->OnDiceValueClicked(_diceValue);
}

}  // namespace crossrace
