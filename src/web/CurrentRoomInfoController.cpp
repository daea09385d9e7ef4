#include "web/CurrentRoomInfoController.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "web/Backoff.h"
#include "web/WebApi.h"

namespace crossrace {

int CurrentRoomInfoController::WinnerPrize(float stake, int numberOfPlayers) {
    double pool = double(stake) * std::max(numberOfPlayers, 0);
    return static_cast<int>(pool * 0.8);
}

std::string CurrentRoomInfoController::Coins(long long amount) {
    return std::to_string(amount) + (amount == 1 ? " coin" : " coins");
}

const engine::Text* CurrentRoomInfoController::PlaceLabel(int place) const {
    if (place < 0 || place >= static_cast<int>(priceText.size())) return nullptr;
    return priceText[static_cast<std::size_t>(place)];
}

void CurrentRoomInfoController::Awake() {
    auto* temp = TempGameManager::instance;
    int seats = temp ? temp->numberOfPlayers : 0;
    CustomLogger::ShowLog(std::to_string(seats));
    for (std::size_t i = 0; i < priceTextParents.size(); ++i) {
        if (priceTextParents[i]) priceTextParents[i]->SetActive(false);
        if (i < priceText.size() && priceText[i]) priceText[i]->text = "";
        if (i < winningTextParents.size() && winningTextParents[i]) winningTextParents[i]->SetActive(false);
    }
    // A match of this device alone never touches the wallet, whatever stake
    // the records still hold.
    paid_ = temp && temp->betAmount != 0 && !GameManager::Instance().isPlayWithBots &&
            !engine::room::RoomClient::Instance().OfflineMode();
    if (paid_) {
        I_GetTournamentInfo();
        StartCoroutine(register_tournament());
    }
}

engine::Routine CurrentRoomInfoController::register_tournament() {
    auto* temp = TempGameManager::instance;
    if (!temp) co_return;
    const int stake = static_cast<int>(temp->betAmount);  // truncated toward zero
    const int seats = temp->numberOfPlayers;
    // Drawn before the loop so that each retry repeats it; an id drawn inside would make every
    // attempt look like a new registration.
    const std::string requestId = WebApi::NewRequestId();
    Backoff backoff;
    for (;;) {
        engine::http::Request request = WebApi::RegisterForMatch(stake, seats, requestId);
        const engine::http::Response& reply = co_await request;
        if (reply.ok) {
            CustomLogger::ShowLog("success");
            co_return;
        }
        CustomLogger::ShowErrorLog(WebApi::ErrorText(reply));
        if (!Backoff::ShouldRetry(reply)) co_return;
        co_await engine::WaitForSeconds(backoff.Next());
    }
}

void CurrentRoomInfoController::I_GetTournamentInfo() {
    auto* temp = TempGameManager::instance;
    if (!temp) return;
    int seats = temp->numberOfPlayers;
    for (int i = 0; i < seats; ++i) {
        if (i < static_cast<int>(priceTextParents.size()) && priceTextParents[i]) priceTextParents[i]->SetActive(true);
        if (i < static_cast<int>(winningTextParents.size()) && winningTextParents[i])
            winningTextParents[i]->SetActive(true);
    }
    int amount = WinnerPrize(temp->betAmount, seats);
    auto set = [&](std::size_t i, const std::string& text) {
        if (i < priceText.size() && priceText[i]) priceText[i]->text = text;
    };
    set(0, Coins(amount));
    for (int i = 1; i < seats; ++i) set(static_cast<std::size_t>(i), Coins(0));
    if (prize) prize->text = Coins(amount);
}

}  // namespace crossrace
