#include "shell/TokenKeeper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "shell/WebAccount.h"
#include "state/CustomLogger.h"
#include "webapi/Backoff.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;

namespace {
TokenKeeper* g_keeper = nullptr;
std::string g_notice;
constexpr double kNever = std::numeric_limits<double>::infinity();
}  // namespace

TokenKeeper& TokenKeeper::Ensure(engine::Engine& engine) {
    if (g_keeper && &g_keeper->gameObject()->engine() == &engine) return *g_keeper;
    engine::Object* object = engine.CreateObject("TokenKeeper");
    engine.DontDestroyOnLoad(object);
    return *object->AddComponent<TokenKeeper>();
}

void TokenKeeper::Issued(double expiresIn) {
    if (g_keeper) g_keeper->RenewIn(RenewDelay(expiresIn));
}

std::string TokenKeeper::TakeNotice() { return std::exchange(g_notice, {}); }

double TokenKeeper::RenewDelay(double expiresIn) {
    // A service that does not say how long a token lives is asked at the next start.
    if (!(expiresIn > 0)) return kNever;
    if (expiresIn > kRenewAhead) return expiresIn - kRenewAhead;
    // A lifetime shorter than a day is renewed halfway, not at once and again.
    return expiresIn / 2;
}

void TokenKeeper::Awake() {
    g_keeper = this;
    WebApi::SetTokenRefused([this] { Refused(); });
}

void TokenKeeper::Start() {
    if (IsSignedIn()) RenewIn(0);
}

void TokenKeeper::OnDestroy() {
    if (g_keeper != this) return;
    g_keeper = nullptr;
    WebApi::SetTokenRefused(nullptr);
}

void TokenKeeper::RenewIn(double seconds) {
    if (renewal_) StopCoroutine(std::exchange(renewal_, 0));
    if (seconds != kNever) renewal_ = StartCoroutine(I_Renew(seconds));
}

engine::Routine TokenKeeper::I_Renew(double delay) {
    // Fixed waits, not the seeded back-off: renewal must not draw from the game's random source.
    double retry = 1;
    for (;;) {
        if (delay > 0) co_await engine::WaitForSeconds(delay);
        if (!IsSignedIn()) break;
        std::string sent = engine::Preferences::GetString("token");
        http::Request request = http::Client::Instance().PostForm(WebApi::Url(kRenewPath), {}, WebApi::AuthHeaders());
        const http::Response& reply = co_await request;
        // Signed out or in again meanwhile: that token is not this reply's business.
        if (engine::Preferences::GetString("token") != sent) break;
        if (reply.ok) {
            auto account = WebAccount::FromReply(reply);
            if (!account) {
                CustomLogger::ShowErrorLog("renew: the reply has no account");
                break;
            }
            account->guest = IsGuest();
            account->Store();
            CustomLogger::ShowLog("token renewed");
            delay = RenewDelay(account->expiresIn);
            if (delay == kNever) break;
            retry = 1;
            continue;
        }
        CustomLogger::ShowErrorLog("renew: " + WebApi::ErrorText(reply));
        if (WebApi::CheckToken(reply) || !Backoff::ShouldRetry(reply)) break;
        delay = retry;
        retry = std::min(retry * 2, 300.0);
    }
    renewal_ = 0;
}

void TokenKeeper::SignOutFromService() {
    RenewIn(kNever);
    if (IsSignedIn()) StartCoroutine(I_Logout(WebApi::AuthHeaders()));
    SignOut();
}

engine::Routine TokenKeeper::I_Logout(http::Fields headers) {
    http::Request request = http::Client::Instance().PostForm(WebApi::Url(kLogoutPath), {}, headers);
    const http::Response& reply = co_await request;
    if (reply.ok)
        CustomLogger::ShowLog("signed out on the service");
    else
        CustomLogger::ShowErrorLog("logout: " + WebApi::ErrorText(reply));
}

void TokenKeeper::Refused() {
    if (!IsSignedIn()) return;
    CustomLogger::ShowLog("the service refused the token; back to the login");
    SignOut();
    g_notice = ExpiredMessage;
    gameObject()->engine().LoadScene("login");
}

}  // namespace crossrace
