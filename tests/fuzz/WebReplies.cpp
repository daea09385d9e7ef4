// Fuzz target of the game's reading of the web service's JSON replies: any
// reply body, with any status, is read or refused without a crash, and an
// account taken from a reply has the form the game relies on (its token goes
// into a header, its id into the chat and relay names).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http/HttpRequest.h"
#include "shell/AccountLoginController.h"
#include "shell/WebAccount.h"
#include "webapi/WebApi.h"

namespace http = engine::http;

namespace {
// The statuses the readers tell apart, chosen by the first byte.
constexpr long kStatuses[] = {200, 201, 400, 401, 403, 404, 409, 500, 503, 0};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    http::Response reply;
    reply.status = kStatuses[data[0] % std::size(kStatuses)];
    reply.ok = reply.status != 0 && reply.status < 400;
    reply.error = reply.ok ? "" : "HTTP " + std::to_string(reply.status);
    reply.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)reply.Json();
    (void)crossrace::WebApi::ErrorText(reply);
    if (crossrace::AccountLoginController::FailureMessage(reply).empty()) std::abort();
    if (auto account = crossrace::WebAccount::FromReply(reply)) {
        if (account->playerId.size() < 8 || account->playerId.size() > 32) std::abort();
        for (char c : account->token)
            if (c <= ' ' || c > '~') std::abort();
    }
    return 0;
}
