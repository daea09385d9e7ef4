#pragma once

#include <string>

namespace crossrace {

// Preference key of the local player's id, made once by the login.
inline const std::string kLocalPlayerIdKey = "localplayerid";

// Puts the stored display name and player id (the web service's when signed
// in, else the local one) and the token into GameManager and the room
// client. Without a stored value the record keeps what it has ("PLayer", "1").
void ApplyStoredIdentity();

// A new local player id: 16 lowercase hex characters. It tells this device's
// player apart from others, so it comes from the system's entropy and not
// from the game's seeded random source.
std::string NewLocalPlayerId();

}  // namespace crossrace
