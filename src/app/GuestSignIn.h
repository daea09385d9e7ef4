#pragma once

#include <optional>
#include <string>

namespace crossrace::app {

// A player as crossrace-web signed them in.
struct SignedIn {
    std::string playerId;
    std::string token;
    std::string name;
};

// The web service's address: CROSSRACE_WEB_URL, else http://127.0.0.1:7650.
std::string WebServiceUrl();

// Makes a guest account (named, when a name is given) with one blocking
// request; the headless runner has nothing else to do meanwhile. On failure
// returns nullopt with the reason in `error`.
std::optional<SignedIn> SignInAsGuest(const std::string& webUrl, const std::optional<std::string>& name,
                                      std::string& error);

}  // namespace crossrace::app
