#include "hud/WonUIController.h"

#include <algorithm>
#include <climits>

#include "hud/WonPlayerCard.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace {

void WonUIController::ShowWonUI(const std::vector<OfflinePlayerController*>& ranking) {
    gameObject()->SetActive(true);
    for (auto* card : wonPlayerCards) card->gameObject()->SetActive(false);
    // Looked for once, not per card: the search walks the whole scene.
    auto* table = prizeTable ? prizeTable : gameObject()->engine().FindObjectOfType<CurrentRoomInfoController>(true);
    table_ = table;
    paid_ = table && table->Paid();
    if (prizeAmountText) prizeAmountText->gameObject()->SetActive(paid_);
    for (std::size_t i = 0; i < ranking.size() && i < wonPlayerCards.size(); ++i)
        wonPlayerCards[i]->SetPlayerInfo(static_cast<int>(i), ranking[i], table);
    if (auto* content = gameObject()->GetChild(0)) content->SetActive(true);
    if (loader) loader->SetActive(false);
    onShown(static_cast<int>(std::min(ranking.size(), wonPlayerCards.size())));
}

void WonUIController::SetMyWonInfo(int myRank, const std::string& prize) {
    ShowMyWonInfo(myRank, prize);
    // Only rank 0 is a win; every other rank counts as a loss.
    RecordResult(myRank == 0);
}

void WonUIController::ShowMyWonInfo(int myRank, const std::string& prize) {
    if (rankText) rankText->text = "Your Rank : " + std::to_string(myRank + 1);
    if (prizeAmountText) {
        prizeAmountText->text = "YOU Got : " + (paid_ && prize == "0" ? CurrentRoomInfoController::Coins(0) : prize);
        prizeAmountText->gameObject()->SetActive(paid_);
        // What the service paid out, added to the line once it is known.
        if (paid_ && table_) table_->ShowPayout(prizeAmountText);
    }
    CustomLogger::ShowLog("rank: " + std::to_string(myRank));
}

void WonUIController::ShowWatched(const std::vector<OfflinePlayerController*>& ranking) {
    ShowWonUI(ranking);
    if (rankText) rankText->text = "You watched this match";
    if (prizeAmountText) prizeAmountText->gameObject()->SetActive(false);
}

void WonUIController::ShowDiceCheck(const std::string& text) {
    if (!diceCheckText) return;
    diceCheckText->text = text;
    diceCheckText->gameObject()->SetActive(!text.empty());
}

void WonUIController::RecordResult(bool won) {
    // An online match counts on the web service, with the player's account.
    if (!engine::room::RoomClient::Instance().OfflineMode()) return;
    if (engine::Preferences::GetString("firsttime") != "yes") {
        engine::Preferences::SetString("date", GeneralDateTime(now()));
        engine::Preferences::SetString("firsttime", "yes");
    }
    // The store may hold any integer; a count at its largest stays there.
    const char* key = won ? "win" : "loss";
    engine::Preferences::SetInt(key, std::min(engine::Preferences::GetInt(key), INT_MAX - 1) + 1);
}

std::string WonUIController::GeneralDateTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // Hour 0 gives 12 AM, 12 gives 12 PM and 20 gives 8 PM.
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour, tm.tm_min,
                  tm.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

}  // namespace crossrace
