#include "board/PawnFigure.h"

#include <algorithm>
#include <cmath>

#include "board/CellManager.h"
#include "board/PawnController.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

namespace {
void SetScale(engine::Object* o, float s) {
    if (o) o->rect().localScale = {s, s, 1};
}
}  // namespace

void PawnFigure::Awake() {
    _pawn = gameObject()->GetComponent<PawnController>();
    if (_pawn) _pawn->figure = this;
}

void PawnFigure::OnDestroy() {
    if (_pawn && _pawn->figure == this) _pawn->figure = nullptr;
}

void PawnFigure::OnEnable() { _changed = true; }

int PawnFigure::Key() const {
    auto* seat = _pawn ? _pawn->_offlinePlayerController : nullptr;
    if (!seat || !_pawn->_selectionButton || !_pawn->_selectionButton->IsInteractable()) return 0;
    // The keyboard counts the pickable pawns in this order.
    int n = 0;
    for (PawnController* p : seat->_moveablePawn) {
        if (!p->_selectionButton || !p->_selectionButton->IsInteractable()) continue;
        ++n;
        if (p == _pawn) return n <= 4 ? n : 0;
    }
    return 0;
}

bool PawnFigure::SentBack(const CellManager* cell) const {
    // Off its cell's list without walking: an opponent sent it back and it
    // is on its short hop home.
    if (!cell || _pawn->isPawnMoving) return false;
    const auto& on = cell->_pawnInTheCell;
    return std::find(on.begin(), on.end(), _pawn) == on.end();
}

float PawnFigure::Width(const CellManager* cell, bool pickable) const {
    if (!cell) return inBaseWidth * (pickable ? 1.1f : 1);
    if (_pawn->isPawnMoving) return onCellWidth * 1.1f;
    auto n = static_cast<float>(std::max<std::size_t>(1, cell->_pawnInTheCell.size()));
    // Shared cells: smaller with every pawn, so that the spread shows each.
    float w = n <= 1 ? onCellWidth : onCellWidth * std::max(0.45f, 1.0f - n / 10.0f);
    return pickable ? w * 1.1f : w;
}

void PawnFigure::Update() {
    if (!_pawn || !figure || (!_changed && !_busy)) return;
    _changed = false;
    // Drawn whenever the pawn told of a change, or while it travels, walks or
    // pulses. Drawing is the same for the same pawn, so a change that changed
    // nothing costs no more than looking whether it did.
    Draw();
    // A walk moves the pawn and a ring pulses on every frame; so does a trip home.
    _busy = _travelFrom.has_value() || _pawn->isPawnMoving ||
            (_pawn->_selectionButton && _pawn->_selectionButton->IsInteractable());
    // Nothing to follow until the pawn tells of a change: off the frame loop.
    if (!_busy) Sleep();
}

void PawnFigure::Draw() {
    auto& rect = gameObject()->rect();
    float parentScale = std::max(1e-3f, rect.localScale.x);
    float own = rect.sizeDelta.x > 0 ? rect.sizeDelta.x : inBaseWidth;

    // What it is drawn from, read once.
    CellManager* cell = _pawn->GetCurrentCell();
    bool pickable = _pawn->_selectionButton && _pawn->_selectionButton->IsInteractable();
    bool sentBack = SentBack(cell);
    if (cell && !sentBack && !_pawn->isPawnMoving) _lastOnCell = rect.anchoredPosition;
    if (sentBack && !_wasSentBack) {
        _travelFrom = _lastOnCell;
        _travelStart = engine::Time::time;
    }
    _wasSentBack = sentBack;

    float width = Width(cell, pickable);
    engine::Vec2 offset{0, 0};
    if (_travelFrom) {
        float p = static_cast<float>((engine::Time::time - _travelStart) / travelSeconds);
        if (p >= 1 || _pawn->isPawnMoving) {
            _travelFrom.reset();
        } else {
            // Eases out: fast off the cell, gently into the base.
            float e = 1 - (1 - p) * (1 - p);
            engine::Vec2 base = _pawn->_initPosition;
            engine::Vec2 at = *_travelFrom + (base - *_travelFrom) * e;
            offset = (at - rect.anchoredPosition) * (1 / parentScale);
            width = onCellWidth + (inBaseWidth - onCellWidth) * e;
        }
    }

    // Pawns sharing a cell stand further apart than their click areas do.
    if (!_travelFrom && !sentBack && !_pawn->isPawnMoving)
        if (cell && cell->_pawnInTheCell.size() > 1)
            offset = (rect.anchoredPosition - cell->GetAnchoredPosition()) * (spreadFactor / parentScale);

    float scale = width / (own * parentScale);
    figure->rect().anchoredPosition = offset;
    SetScale(figure, scale);

    // Ring and key are the figure's children: they follow its size and its trip.
    int key = _travelFrom || !pickable ? 0 : Key();
    if (ring) {
        ring->SetActive(key > 0);
        // A slow pulse that draws the eye without hiding the pawn (only a shown
        // ring pulses: sixteen sines a frame were a good part of a match's cost).
        if (key > 0) SetScale(ring, 1.0f + 0.08f * std::sin(static_cast<float>(engine::Time::time) * 6.2831853f / 0.9f));
    }
    if (keyBadge) {
        keyBadge->SetActive(key > 0);
        // Readable on a crowded cell too.
        SetScale(keyBadge, std::max(1.0f, onCellWidth / width));
        if (keyText && key > 0) keyText->text = std::to_string(key);
    }
}

}  // namespace crossrace
