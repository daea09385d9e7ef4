#include "shell/AccountLoginController.h"

#include <cctype>

#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/LoginController.h"
#include "shell/TokenKeeper.h"
#include "shell/WebAccount.h"
#include "state/CustomLogger.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;

// Prefers the service's own "error" text, tidied into a sentence: "name taken" becomes "Name
// taken." Without one, the status decides: 503 gives UnreachableMessage and 404 gives
// BadReplyMessage.
std::string AccountLoginController::FailureMessage(const http::Response& reply) {
    if (reply.status == 0) return UnreachableMessage;
    auto json = reply.Json();
    // The order matters: each test makes the next one valid, and get<std::string>() would throw on
    // a value that isn't a string.
    if (json && json->is_object() && json->contains("error") && (*json)["error"].is_string()) {
        std::string why = (*json)["error"].get<std::string>();
        if (!why.empty()) {
            // toupper is undefined for negative values, which a plain char can hold, hence the
            // cast.
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
            if (why.back() != '.') why += '.';
            return why;
        }
    }
    return reply.status >= 500 ? UnreachableMessage : BadReplyMessage;
}

void AccountLoginController::Start() {
    // After the login's own Awake, which clears the line.
    if (std::string notice = TokenKeeper::TakeNotice(); !notice.empty()) Say(notice);
}

void AccountLoginController::Say(const std::string& message, bool progress) {
    if (!messageText) return;
    messageText->text = message;
    messageText->color = progress ? progressColor : messageColor;
}

// Keeps a second request from being started by these buttons while one is under way.
void AccountLoginController::Hold(bool held) {
    for (engine::Button* b : buttons)
        if (b) b->interactable = !held;
}

void AccountLoginController::OnClick_Guest() {
    std::string name = nameField ? LoginController::TrimName(nameField->text()) : "";
    http::Fields form;
    // Without a name the service makes one up.
    if (!name.empty()) {
        if (std::string problem = LoginController::NameProblem(name); !problem.empty()) return Say(problem);
        form.emplace_back("name", name);
    }
    Send("/api/accounts/guest", std::move(form));
}

void AccountLoginController::OnClick_SignIn() {
    std::string name = nameField ? LoginController::TrimName(nameField->text()) : "";
    std::string password = passwordField ? passwordField->text() : "";
    // Only emptiness is tested here, and the service judges the rest. The password isn't trimmed,
    // so its spaces count.
    if (name.empty() || password.empty()) return Say(NeedPasswordMessage);
    Send("/api/accounts/login", {{"name", name}, {"password", password}});
}

void AccountLoginController::OnClick_CreateAccount() {
    std::string name = nameField ? LoginController::TrimName(nameField->text()) : "";
    std::string password = passwordField ? passwordField->text() : "";
    if (name.empty() || password.empty()) return Say(NeedPasswordMessage);
    if (std::string problem = LoginController::NameProblem(name); !problem.empty()) return Say(problem);
    Send("/api/accounts/register", {{"name", name}, {"password", password}});
}

void AccountLoginController::OnClick_Upgrade() {
    std::string name = nameField ? LoginController::TrimName(nameField->text()) : "";
    std::string password = passwordField ? passwordField->text() : "";
    if (name.empty() || password.empty()) return Say(NeedPasswordMessage);
    if (std::string problem = LoginController::NameProblem(name); !problem.empty()) return Say(problem);
    Send("/api/accounts/upgrade", {{"name", name}, {"password", password}}, WebApi::AuthHeaders());
}

void AccountLoginController::Send(const std::string& path, http::Fields form, http::Fields headers) {
    Say(ConnectingMessage, true);
    Hold(true);
    StartCoroutine(I_Send(path, std::move(form), std::move(headers)));
}

engine::Routine AccountLoginController::I_Send(std::string path, http::Fields form, http::Fields headers) {
    http::Request request = http::Client::Instance().PostForm(WebApi::Url(path), form, headers);
    const http::Response& reply = co_await request;
    Hold(false);
    if (!reply.ok) {
        // The password is in the form, never in the line.
        CustomLogger::ShowErrorLog(path + ": " + WebApi::ErrorText(reply));
        Say(FailureMessage(reply));
        co_return;
    }
    auto account = WebAccount::FromReply(reply);
    if (!account) {
        CustomLogger::ShowErrorLog(path + ": the reply has no account");
        Say(BadReplyMessage);
        co_return;
    }
    account->guest = path == "/api/accounts/guest";
    account->Store();
    TokenKeeper::Issued(account->expiresIn);
    CustomLogger::ShowLog("signed in as " + account->name + " (" + account->playerId + ")");
    gameObject()->engine().LoadScene("menu");
}

}  // namespace crossrace
