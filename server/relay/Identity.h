#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crossrace::relay {

// Who a connection is, as the token check answered.
struct Identity {
    std::string playerId;
    std::string name;
};

// crossrace-web's player ids: 8-32 lowercase ASCII letters and digits.
bool IsPlayerId(std::string_view id);
// Display names: 3-16 characters of UTF-8.
bool IsDisplayName(std::string_view name);

// A development relay without token checks reads the token itself as
// "playerid" or "playerid:name"; nullopt when it is neither.
std::optional<Identity> DevelopmentIdentity(std::string_view token);

}  // namespace crossrace::relay
