#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace crossrace {

class AvailableDiceOptionProperty;
class OfflinePlayerController;
class PawnController;

// The small pop-up of die buttons by a pawn, for choosing which of its values
// to move. Hidden until its pawn opens it; refilled each time it is shown.
class MovesPopUpManager : public engine::Component {
public:
    PawnController* _pawnController = nullptr;
    std::vector<AvailableDiceOptionProperty*> availableDiceOptionProperties;
    OfflinePlayerController* offlinePlayerController = nullptr;

    void SetPlayerController(OfflinePlayerController* obj);
    void GetAvailableMoves();
    void OnDiceValueClicked(int value);
    void DisablePopUp();

protected:
    void OnEnable() override { GetAvailableMoves(); }
    void Start() override;
};

}  // namespace crossrace
