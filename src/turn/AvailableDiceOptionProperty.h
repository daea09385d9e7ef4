/*
 * Declares a button that holds one die value and hands it to its MovesPopUpManager when clicked;
 * the manager and the player controller are supplied from outside through the setters.
 */
#pragma once

#include "platform/core/Component.h"

namespace engine {
class Button;
}

namespace crossrace {

class MovesPopUpManager;
class OfflinePlayerController;

// One die button of a pawn's move pop-up.
class AvailableDiceOptionProperty : public engine::Component {
public:
    MovesPopUpManager* _movesPopUpManager = nullptr;
    // -1 until SetDiceValue is called; OnClick_Dice ignores clicks while it holds.
    int _diceValue = -1;
    engine::Button* _btn = nullptr;
    OfflinePlayerController* offlinePlayerController = nullptr;

    void SetManager(MovesPopUpManager* movesPopUpManager) { _movesPopUpManager = movesPopUpManager; }
    void SetPlayerController(OfflinePlayerController* obj) { offlinePlayerController = obj; }
    void SetDiceValue(int value);
    void EnableBtn();
    void DisableBtn();
    void OnClick_Dice();

protected:
    void Start() override;
};

}  // namespace crossrace
