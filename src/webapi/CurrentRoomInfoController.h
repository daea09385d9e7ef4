#pragma once

#include <string>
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

    // A stake is registered and prizes are shown: an online match with a
    // stake, humans only. Known from creation on.
    bool Paid() const { return paid_; }

    // Once the service has paid the match out, adds what this player's stake
    // came to ("Paid: 16 coins", "Refunded", "No prize") to the end of `line`;
    // nothing for a match without a stake registered for it. Once a match.
    void ShowPayout(engine::Text* line);
    static constexpr int kPayoutTries = 8;  ///< about a minute and a half of asking
    static constexpr const char* kPrizePendingText = "Prize pending\u2026";

    // The winner's prize: 80 % of the pool, the stakes paid in (one per
    // seat), in whole coins.
    static int WinnerPrize(float stake, int numberOfPlayers);
    // A number of coins as the player reads it: "16 coins".
    static std::string Coins(long long amount);

protected:
    void Awake() override;

private:
    engine::Routine I_ShowPayout(engine::Text* line);

    bool paid_ = false;
    std::string match_;  ///< the relay's commitment, the match's id at the service
    bool payoutAsked_ = false;
};

}  // namespace crossrace
