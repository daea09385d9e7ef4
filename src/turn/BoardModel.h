#pragma once

#include "rules/Match.h"
#include "state/Enumerations.h"

namespace crossrace {

class OfflineGameplay;

// The board scene as the rules core sees it: seats in the shared order on the
// arms the scene gave them, every pawn's step, points, sixes, missed turns,
// whose turn it is and the value it holds. For a computer player that tries
// moves before it makes one, and for checking the scene against the rules.
class BoardModel {
public:
    static rules::Match Of(const OfflineGameplay& game);
    static rules::Mode ModeOf(SelectedGameMode mode);
};

}  // namespace crossrace
