#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

class CellManager;
class PawnController;

// What a player sees of a pawn. The pawn's own rectangle stays the one that
// takes clicks; the figure drawn over it is sized to be read on the track
// (most of a cell alone, smaller and spread when it shares one), a ring
// pulses round it while a person may pick it, with the key that picks it,
// and a pawn sent back is seen travelling to its base. All of it follows the
// pawn on the frame clock and asks for no frames of its own, so the match
// plays exactly as it would without it. Between the pawn's changes
// (PawnController::LookChanged) a figure that neither travels, walks nor pulses is left as
// drawn, its component asleep.
class PawnFigure : public engine::Component {
public:
    engine::Object* figure = nullptr;
    engine::Object* ring = nullptr;
    engine::Object* keyBadge = nullptr;
    engine::Text* keyText = nullptr;

    // Width of the figure in board units: alone on a cell, in its base.
    float onCellWidth = 84;
    float inBaseWidth = 96;
    float travelSeconds = 0.45f;
    // How much further out than its place on a shared cell the figure stands.
    float spreadFactor = 0.6f;

    // The key (1-4) that picks the pawn now, 0 when no person may pick it.
    int Key() const;
    bool Travelling() const { return _travelFrom.has_value(); }
    // The pawn may look different: drawn again on the next update.
    void Wake() {
        _changed = true;
        engine::Component::Wake();
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

private:
    // The figure's width for where the pawn is now.
    float Width(const CellManager* cell, bool pickable) const;
    bool SentBack(const CellManager* cell) const;
    void Draw();

    PawnController* _pawn = nullptr;
    engine::Vec2 _lastOnCell;
    std::optional<engine::Vec2> _travelFrom;
    double _travelStart = 0;
    bool _wasSentBack = false;
    // Told of a change since the last look, or drawn from the clock or a walk.
    bool _changed = true;
    bool _busy = false;
};

}  // namespace crossrace
