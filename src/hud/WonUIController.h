#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

class CurrentRoomInfoController;
class OfflinePlayerController;
class RematchController;
class WonPlayerCard;

// The ranking screen at the end of a match; it also records the local
// player's win or loss in the preferences.
class WonUIController : public engine::Component {
public:
    std::vector<WonPlayerCard*> wonPlayerCards;
    engine::Text* rankText = nullptr;
    engine::Text* prizeAmountText = nullptr;
    // Says that an online match's dice did not follow from the relay's seed; hidden otherwise.
    engine::Text* diceCheckText = nullptr;
    engine::Object* loader = nullptr;
    // Play again online: the same players in a new room, once each asks.
    RematchController* rematch = nullptr;
    // The scene's prize table; looked for in the scene when not set.
    CurrentRoomInfoController* prizeTable = nullptr;
    // The calendar time the first result is stamped with; a setting so that
    // tests can fix it.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Raised when the ranking has been shown, with the number of cards that show.
    engine::Callback<int> onShown;

    void ShowWonUI(const std::vector<OfflinePlayerController*>& orderedWonPlayerControllers);
    // Shows the local player's rank and prize and records the result.
    void SetMyWonInfo(int myRank, const std::string& prize);
    // Only shows them: for a match whose result is recorded already.
    void ShowMyWonInfo(int myRank, const std::string& prize);
    // The ranking of a match this device watched: no rank or prize of its own.
    void ShowWatched(const std::vector<OfflinePlayerController*>& ranking);
    // The dice check's line, shown when there is something to say.
    void ShowDiceCheck(const std::string& text);
    // A win or a loss in the statistics; the first one also stamps the date.
    void RecordResult(bool won);

    // Local date and time as the short general pattern writes it: 12/22/2026 8:05 PM.
    static std::string GeneralDateTime(std::time_t t);

private:
    // The prize line shows only after a paid match.
    bool paid_ = false;
    CurrentRoomInfoController* table_ = nullptr;
};

}  // namespace crossrace
