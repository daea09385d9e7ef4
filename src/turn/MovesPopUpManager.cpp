/*
 * Shows one die button per value the pawn can move and passes the clicked value back to that pawn
 * as a move, then hides itself.
 */
#include "turn/MovesPopUpManager.h"

#include "board/PawnController.h"
#include "platform/core/Object.h"
#include "turn/AvailableDiceOptionProperty.h"

namespace crossrace {

void MovesPopUpManager::SetPlayerController(OfflinePlayerController* obj) {
    offlinePlayerController = obj;
    for (auto* option : availableDiceOptionProperties) option->SetPlayerController(obj);
}

void MovesPopUpManager::Start() {
    for (auto* option : availableDiceOptionProperties) option->SetManager(this);
}

// All buttons are switched off first, so values from an earlier opening do not linger; without a
// pawn they stay off.
void MovesPopUpManager::GetAvailableMoves() {
    for (auto* option : availableDiceOptionProperties) option->DisableBtn();
    if (!_pawnController) return;
    const auto& values = _pawnController->_availableMoveForThisPawn;
    // More values than buttons: the buttons there are show the first ones.
    for (std::size_t i = 0; i < values.size() && i < availableDiceOptionProperties.size(); ++i) {
        availableDiceOptionProperties[i]->SetDiceValue(values[i]);
        availableDiceOptionProperties[i]->EnableBtn();
    }
}

void MovesPopUpManager::OnDiceValueClicked(int value) {
    // The coroutine is started on the pawn because DisablePopUp deactivates this object straight
    // afterwards.
    if (_pawnController) _pawnController->StartCoroutine(_pawnController->MovePawnBasedOnSelectedNumber(value));
    DisablePopUp();
}

void MovesPopUpManager::DisablePopUp() { gameObject()->SetActive(false); }

}  // namespace crossrace
