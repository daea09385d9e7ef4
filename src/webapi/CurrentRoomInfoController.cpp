#include "webapi/CurrentRoomInfoController.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/Backoff.h"
#include "webapi/WebApi.h"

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
        auto& room = engine::room::RoomClient::Instance();
        if (room.Seats()) match_ = room.Seats()->commitment;
        I_GetTournamentInfo();
        // A device put back into its match paid when the match began.
        if (!engine::room::RoomClient::Instance().PutBack()) StartCoroutine(register_tournament());
    }
}

engine::Routine CurrentRoomInfoController::register_tournament() {
    auto* temp = TempGameManager::instance;
    if (!temp) co_return;
    const int stake = static_cast<int>(temp->betAmount);  // truncated toward zero
    const int seats = temp->numberOfPlayers;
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
        WebApi::CheckToken(reply);
        if (!Backoff::ShouldRetry(reply)) co_return;
        co_await engine::WaitForSeconds(backoff.Next());
    }
}

void CurrentRoomInfoController::ShowPayout(engine::Text* line) {
    if (!paid_ || match_.empty() || !line || payoutAsked_) return;
    payoutAsked_ = true;
    StartCoroutine(I_ShowPayout(line));
}

engine::Routine CurrentRoomInfoController::I_ShowPayout(engine::Text* line) {
    // Fixed waits, not the seeded back-off: nothing here may draw from the match's random source.
    double wait = 1;
    // Until the service has settled the match the line says so, rather than
    // leaving the player to wonder whether anything will be paid.
    const std::string base = line->text;
    for (int attempt = 0; attempt < kPayoutTries; ++attempt) {
        engine::http::Request request = WebApi::MatchResult(match_);
        const engine::http::Response& reply = co_await request;
        if (reply.ok) {
            auto json = reply.Json();
            if (json && json->is_object() && json->contains("data") && (*json)["data"].is_object()) {
                const auto& data = (*json)["data"];
                bool closed = data.contains("state") && data["state"].is_string() && data["state"] != "open";
                if (closed && data.contains("text") && data["text"].is_string()) {
                    line->text = base + " - " + data["text"].get<std::string>();
                    co_return;
                }
                if (!closed) line->text = base + " - " + kPrizePendingText;
            }
        } else if (!Backoff::ShouldRetry(reply)) {
            line->text = base;
            CustomLogger::ShowErrorLog(WebApi::ErrorText(reply));
            WebApi::CheckToken(reply);
            co_return;
        }
        co_await engine::WaitForSeconds(wait);
        wait = std::min(wait * 2, 16.0);
    }
    line->text = base;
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
    // Computer seats pay nothing in, so the pool holds the people's stakes only.
    int paying = seats;
    if (const auto& fixed = engine::room::RoomClient::Instance().Seats())
        paying = static_cast<int>(
            std::count_if(fixed->seats.begin(), fixed->seats.end(), [](auto& s) { return !s.bot; }));
    int amount = WinnerPrize(temp->betAmount, paying);
    auto set = [&](std::size_t i, const std::string& text) {
        if (i < priceText.size() && priceText[i]) priceText[i]->text = text;
    };
    set(0, Coins(amount));
    for (int i = 1; i < seats; ++i) set(static_cast<std::size_t>(i), Coins(0));
    if (prize) prize->text = Coins(amount);
}

}  // namespace crossrace
