#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/http/HttpRequest.h"

namespace crossrace {

// The player's account on the web service, as the preferences keep it:
// "token" (the bearer token), "tokenexpires" (when it ends, Unix seconds),
// "playerid" (the service's player id) and "login" = "yes" (start-up goes
// straight to the menu).
struct WebAccount {
    std::string playerId;
    std::string token;
    std::string name;
    // When the token ends, as the service says it: Unix seconds, and seconds
    // from the reply; 0 and -1 when it does not say.
    std::int64_t expiresAt = 0;
    double expiresIn = -1;
    // A guest account has no password: signed out, it cannot be had back.
    bool guest = false;

    static constexpr const char* kExpiresKey = "tokenexpires";

    // The account in a reply {"data": {"player_id", "token", "name",
    // "expires_in", "expires_at"}} (the last two may be missing), when
    // every value has the form the service gives it: the id 8 to 32
    // lowercase letters and digits, the token printable ASCII without
    // blanks (it goes into a header), the name 1 to 16 characters.
    static std::optional<WebAccount> FromReply(const engine::http::Response& reply);

    // Keeps it, and makes it the local player's identity.
    void Store() const;
};

// Signed in: a token and a player id are kept.
bool IsSignedIn();
// Signed in to a guest account.
bool IsGuest();
// Forgets the token and the player id and goes back to the offline
// identity; the offline name stays.
void SignOut();

}  // namespace crossrace
