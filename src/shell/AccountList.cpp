#include "shell/AccountList.h"

#include "platform/ui/Text.h"
#include "shell/WebAccount.h"
#include "webapi/WebApi.h"

namespace crossrace {

bool BeginAccountList(engine::Text* status, const char* signedOutText) {
    bool signedIn = IsSignedIn();
    if (status) status->text = signedIn ? "Loading\u2026" : signedOutText;
    return signedIn;
}

bool AccountListAnswered(const engine::http::Response& reply, engine::Text* status) {
    if (reply.ok) return true;
    if (status) status->text = WebApi::ErrorText(reply);
    WebApi::CheckToken(reply);
    return false;
}

}  // namespace crossrace
