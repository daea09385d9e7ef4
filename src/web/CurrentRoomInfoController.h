#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The prize table of a paid match: one label per finishing place, which the
// ranking screen reads back at the end. Free matches only clear it.
class CurrentRoomInfoController : public engine::Component {
public:
    std::vector<engine::Text*> priceText;
    std::vector<engine::Object*> priceTextParents;
    std::vector<engine::Object*> winningTextParents;
    engine::Text* prize = nullptr;

    void I_GetTournamentInfo();
    // Registers the stake with the web service, which debits it. Failures to
    // reach it are retried with a back-off under one request id, until it
    // answers or this component is gone; a refusal is logged and not retried.
    engine::Routine register_tournament();
    // The label of a finishing place (from 0); null outside the table.
    const engine::Text* PlaceLabel(int place) const;

    // The winner's prize: 80 % of the pool, whole units; four stakes unless
    // the match has two seats.
    static int WinnerPrize(float stake, int numberOfPlayers);

protected:
    void Awake() override;
};

}  // namespace crossrace
