#pragma once

#include "platform/http/HttpRequest.h"

namespace engine {
class Text;
}

namespace crossrace {

// The steps the menu's panels of the player's own records share (History,
// Leaderboard): they ask the service with the player's token.

// Before asking: false, with `signedOutText` on `status`, when nobody is
// signed in; otherwise "Loading…" goes on `status`.
bool BeginAccountList(engine::Text* status, const char* signedOutText);

// The service's answer: false, with its reason on `status`, when it failed
// (a refused token leads to the login).
bool AccountListAnswered(const engine::http::Response& reply, engine::Text* status);

}  // namespace crossrace
