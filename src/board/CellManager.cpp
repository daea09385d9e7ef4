#include "board/CellManager.h"

#include <algorithm>
#include <cmath>

#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "state/AppConstants.h"
#include "state/CustomLogger.h"

namespace crossrace {

void CellManager::AddPawnToTheCell(PawnController* pawn) {
    // A lone opponent on a plain cell goes back to its base; two or more stay.
    if (_pawnInTheCell.size() == 1 && !isProtectedPlace) {
        PawnController* other = _pawnInTheCell.front();
        if (other->playerIndex != pawn->playerIndex) {
            CustomLogger::ShowErrorLog("Kicking Out the Pawn", other);
            RemovePawnFromTheCell(other);
            other->ResetToOriginalPos();
            pawn->kickedByThisPawn();
        }
    }
    _pawnInTheCell.push_back(pawn);
    MoveThePawnsToShowBetter();
    // The pawn itself first (a cell on the main track is on sixteen paths:
    // one call, not sixteen that each ask whether it is theirs), then others.
    if (pawn->IsOnPath(this)) pawn->OnPawnAdded(pawn);
    onAddedCallback(pawn);
}

void CellManager::RemovePawnFromTheCell(PawnController* pawn) {
    std::erase(_pawnInTheCell, pawn);
    pawn->LookChanged();
    MoveThePawnsToShowBetter();
}

void CellManager::MoveThePawnsToShowBetter() {
    auto n = static_cast<int>(_pawnInTheCell.size());
    if (n == 0) return;
    auto* game = OfflineGameplay::instance;
    engine::Vec3 alone = game ? game->whenInsideTheBoard : engine::Vec3{0.5f, 0.5f, 0.5f};
    float offset = game ? game->cellPawnOffset : 20.0f;
    engine::Vec2 centre = GetAnchoredPosition();
    if (n == 1) {
        auto& r = _pawnInTheCell[0]->rect();
        r.anchoredPosition = centre;
        r.localScale = alone;
        _pawnInTheCell[0]->LookChanged();
        return;
    }
    // Whole degrees, as integer division gives them: 7 pawns are 51 apart.
    int stepDegrees = 360 / n;
    float step = static_cast<float>(stepDegrees) * 0.017453292f;
    float factor = static_cast<float>(n) / 12.0f;
    engine::Vec3 scale = engine::Vec3::One() - alone * factor;
    for (int k = 0; k < n; ++k) {
        float angle = static_cast<float>(k + 1) * step;
        auto& r = _pawnInTheCell[k]->rect();
        r.anchoredPosition = centre + engine::Vec2{std::cos(angle), std::sin(angle)} * offset;
        r.localScale = scale;
        _pawnInTheCell[k]->LookChanged();
    }
}

engine::Vec2 CellManager::GetAnchoredPosition() {
    if (!_cellRect) _cellRect = &rect();
    return _cellRect->anchoredPosition;
}

int CellManager::GetCellPoint(PawnController* pawn) {
    if (isProtectedPlace) return AppConstants::CellValueWhenAtProtectedPlace;
    if (_pawnInTheCell.size() == 1 && _pawnInTheCell[0]->playerIndex != pawn->playerIndex)
        return AppConstants::CellValueWhenCanKillEnemyPawn;
    if (pawn->IsHomeForThisCell(this)) return AppConstants::CellValueWhenItsHome;
    return AppConstants::CellValueWhenEmpty;
}

}  // namespace crossrace
