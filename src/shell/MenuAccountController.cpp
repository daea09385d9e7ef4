#include "shell/MenuAccountController.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"
#include "shell/TokenKeeper.h"
#include "shell/soundmanager.h"
#include "shell/WebAccount.h"
#include "state/CustomLogger.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;

void MenuAccountController::Awake() {
    bool signedIn = IsSignedIn();
    if (accountLabel) accountLabel->text = signedIn ? SignOutLabel : SignInLabel;
    if (balanceText) balanceText->text = signedIn ? "" : OfflineText;
    if (signedIn) StartCoroutine(I_GetBalance());
    if (signedIn) StartCoroutine(I_GetStats());
}

engine::Routine MenuAccountController::I_GetStats() {
    http::Request request = http::Client::Instance().Get(WebApi::Url("/api/stats"), WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    auto json = reply.ok ? reply.Json() : std::nullopt;
    if (!json || !json->is_object() || !json->contains("data") || !(*json)["data"].is_object()) co_return;
    const auto& data = (*json)["data"];
    auto count = [&](const char* key) {
        return data.contains(key) && data[key].is_number_integer() ? std::clamp<long long>(data[key], 0, INT_MAX) : 0;
    };
    if (auto* sound = gameObject()->engine().FindObjectOfType<soundmanager>()) {
        sound->onlineWins = static_cast<int>(count("won"));
        sound->onlineLosses = static_cast<int>(count("lost"));
    }
}

engine::Routine MenuAccountController::I_GetBalance() {
    http::Request request = http::Client::Instance().Get(WebApi::Url("/api/players/balance"), WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    std::string text = UnreachableText;
    if (reply.ok) {
        auto json = reply.Json();
        if (json && json->is_object() && json->contains("data") && (*json)["data"].is_object() &&
            (*json)["data"].contains("balance") && (*json)["data"]["balance"].is_number_unsigned()) {
            // A wallet never goes below 0; read as unsigned, a huge value is not shown as -1.
            balance_ = (*json)["data"]["balance"].get<std::uint64_t>();
            text = std::to_string(*balance_) + " coins";
        } else
            CustomLogger::ShowErrorLog("balance reply has no data.balance");
    } else {
        CustomLogger::ShowErrorLog("balance: " + WebApi::ErrorText(reply));
        if (reply.status == 401) text = TokenRefusedText;
    }
    if (balanceText) balanceText->text = text;
    WebApi::CheckToken(reply);
}

void MenuAccountController::OnClick_Account() {
    if (IsGuest() && guestWarning) {
        if (guestWarningText) guestWarningText->text = GuestWarning(balance_);
        guestWarning->SetActive(true);
        return;
    }
    SignOutToLogin();
}

void MenuAccountController::OnClick_SignOutAnyway() {
    SignOutToLogin();
}

void MenuAccountController::SignOutToLogin() {
    // The keeper outlives the menu, so the call to the service is not cut off with it.
    TokenKeeper::Ensure(gameObject()->engine()).SignOutFromService();
    gameObject()->engine().LoadScene("login");
}

std::string MenuAccountController::GuestWarning(std::optional<std::uint64_t> balance) {
    std::string coins = balance ? "its " + std::to_string(*balance) + " coins" : "its coins";
    return "A guest account has no password: once you sign out, nobody can sign in to it again, and " + coins +
           " are lost with it.";
}

}  // namespace crossrace
