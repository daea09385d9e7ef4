#include "board/CellManager.h"

#include <algorithm>
#include <cmath>

#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "rules/Rules.h"
#include "state/CustomLogger.h"

namespace crossrace {

void CellManager::AddPawnToTheCell(PawnController* pawn) {
    // A lone opponent on a plain cell goes back to its base; two or more stay.
    if (!_pawnInTheCell.empty()) {
        PawnController* other = _pawnInTheCell.front();
        if (rules::Rules::SendsBack(isProtectedPlace, static_cast<int>(_pawnInTheCell.size()),
                                    other->playerIndex != pawn->playerIndex)) {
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

namespace {
// Where the k-th of n pawns sharing a cell stands round its centre, for every
// count a cell may see: the same sines and cosines, worked out once.
constexpr int kSpreadCounts = 16;
struct Spread {
    engine::Vec2 at[kSpreadCounts + 1][kSpreadCounts];
    Spread() {
        for (int n = 2; n <= kSpreadCounts; ++n)
            for (int k = 0; k < n; ++k) at[n][k] = Direction(n, k);
    }
    static engine::Vec2 Direction(int n, int k) {
        // Whole degrees, as integer division gives them: 7 pawns are 51 apart.
        int stepDegrees = 360 / n;
        float step = static_cast<float>(stepDegrees) * 0.017453292f;
        float angle = static_cast<float>(k + 1) * step;
        return {std::cos(angle), std::sin(angle)};
    }
};
}  // namespace

void CellManager::MoveThePawnsToShowBetter() {
    auto n = static_cast<int>(_pawnInTheCell.size());
    // MoveCompleted lays out every cell of the seat's pawns after each move,
    // most of them as they stand: a pawn whose place and size stay, on a cell
    // that kept its count, is not told of a change.
    bool recounted = n != _laidOut;
    _laidOut = n;
    if (n == 0) return;
    auto* game = OfflineGameplay::instance;
    engine::Vec3 alone = game ? game->whenInsideTheBoard : engine::Vec3{0.5f, 0.5f, 0.5f};
    float offset = game ? game->cellPawnOffset : 20.0f;
    engine::Vec2 centre = GetAnchoredPosition();
    auto place = [recounted](PawnController* pawn, engine::Vec2 at, engine::Vec3 scale) {
        auto& r = pawn->rect();
        bool same = !recounted && r.anchoredPosition == at && r.localScale == scale;
        r.anchoredPosition = at;
        r.localScale = scale;
        if (!same) pawn->LookChanged();
    };
    if (n == 1) {
        place(_pawnInTheCell[0], centre, alone);
        return;
    }
    static const Spread spread;
    float factor = static_cast<float>(n) / 12.0f;
    engine::Vec3 scale = engine::Vec3::One() - alone * factor;
    for (int k = 0; k < n; ++k) {
        engine::Vec2 direction = n <= kSpreadCounts ? spread.at[n][k] : Spread::Direction(n, k);
        place(_pawnInTheCell[k], centre + direction * offset, scale);
    }
}

engine::Vec2 CellManager::GetAnchoredPosition() {
    if (!_cellRect) _cellRect = &rect();
    return _cellRect->anchoredPosition;
}

int CellManager::GetCellPoint(PawnController* pawn) {
    bool loneOpponent = _pawnInTheCell.size() == 1 && _pawnInTheCell[0]->playerIndex != pawn->playerIndex;
    return rules::Rules::LandingValue(isProtectedPlace, loneOpponent, pawn->IsHomeForThisCell(this));
}

}  // namespace crossrace
