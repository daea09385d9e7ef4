#pragma once

#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace crossrace {

class PawnController;

// One square of the board on a pawn's path: which pawns stand on it, how they
// are laid out, the arrival rule (a lone opponent goes back to its base) and
// how attractive landing here is.
class CellManager : public engine::Component {
public:
    std::vector<PawnController*> _pawnInTheCell;
    engine::RectTransform* _cellRect = nullptr;
    bool isProtectedPlace = false;
    // After the pawn that arrived has heard of it (PawnController::OnPawnAdded).
    engine::Callback<PawnController*> onAddedCallback;

    void AddPawnToTheCell(PawnController* pawn);
    void RemovePawnFromTheCell(PawnController* pawn);
    void MoveThePawnsToShowBetter();
    engine::Vec2 GetAnchoredPosition();
    int GetCellPoint(PawnController* pawn);

private:
    int _laidOut = 0;  // pawns on the cell when it was last laid out
};

}  // namespace crossrace
