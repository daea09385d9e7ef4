#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/PawnFigure.h"
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "rules/Match.h"

namespace engine {
class Button;
}

namespace crossrace {

class CellManager;
class MovesPopUpManager;
class OfflinePlayerController;

// One pawn: its path from the start cell to the home cell, its base position,
// which of the seat's values it can use, the step-by-step move, the arrival
// home and the hop back to its base when an opponent sends it there.
class PawnController : public engine::Component {
public:
    int PawnValue = 0;  // cells walked in the move under way
    MovesPopUpManager* _movesPopUpManager = nullptr;
    std::vector<CellManager*> path;
    engine::Button* _selectionButton = nullptr;
    engine::Vec2 _initPosition;
    engine::RectTransform* _pawnRt = nullptr;

    engine::Callback<int> onPawnClickCallback;
    engine::Callback<> onPawnMoveCompleted;
    engine::Callback<> pawnKickedOut;
    engine::Callback<> kickedByThisPawn;
    engine::Callback<> inBetweenMovementCallBack;
    engine::Callback<PawnController*> onThisPawnClicked;
    // The figure drawn over the pawn, which sets this itself.
    PawnFigure* figure = nullptr;

    CellManager* _currentPlace = nullptr;
    std::vector<int> _availableMoveForThisPawn;
    int playerIndex = 0;
    int pawnIndex = 0;
    std::string Player;
    OfflinePlayerController* _offlinePlayerController = nullptr;
    bool isPawnMoving = false;
    bool _isReachedHome = false;
    int _possibleHighestPointMove = -1;

    const std::vector<CellManager*>& Path() const { return path; }
    // Every change of a pawn's cell goes through here and is counted, so the
    // game's kept board knows when to look at its pawns again.
    void SetCurrentPlace(CellManager* cell) {
        _currentPlace = cell;
        ++placeChanges;
    }
    static inline std::uint64_t placeChanges = 0;

    void SetPlayerInfo(OfflinePlayerController* obj, const std::string& player);
    bool PawnCanMove(int diceValue);
    // The best of the rules core's landing values over the available moves
    // (0 in the base); remembers the value that gives it. `board`: the
    // scene's board as the caller already has it, to ask it once a choice.
    int GetHighestMoveValue(const rules::Match* board = nullptr);
    // Moves by the remembered value, or else by the first available one.
    void DoBotMove();
    void EnableMovesPop();
    engine::Routine MovePawnBasedOnSelectedNumber(int number);
    void OnPawnClicked(int moveValue);
    void OnMoveCompleted();
    // A cell of the path tells its arriving pawn first.
    void OnPawnAdded(PawnController* pawn);
    bool IsOnPath(const CellManager* cell) const;
    bool CheckPawnReachedHome();
    void ResetToOriginalPos();
    void SetHighLight(bool value);
    int GetCurrentIndex() const;
    CellManager* GetCurrentCell() const { return _currentPlace; }
    bool IsHomeForThisCell(const CellManager* cell) const;
    void DisableAll();
    // In its base: standing on its base position.
    bool IsAtBase() const;
    // What the pawn looks like may have changed: its place, scale, walk, or
    // whether it may be picked. Its figure is drawn again only then. Called
    // many times a move, so it goes to the one figure straight.
    void LookChanged() {
        if (figure) figure->Wake();
    }

protected:
    void Awake() override;

private:
    void OnInbetweenCallback(int j);
    mutable int _indexSeen = -1;  // GetCurrentIndex's last answer
};

}  // namespace crossrace
