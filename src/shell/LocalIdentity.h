#pragma once

#include <string>

namespace crossrace {

// Preference key of the local player's id, made once by the login.
inline const std::string kLocalPlayerIdKey = "localplayerid";

// Puts the stored display name and player id (the web service's when signed
// in, else the local one) and the token into GameManager and the room
// client. Without a stored value the record keeps what it has ("PLayer", "1").
void ApplyStoredIdentity();

// Back to the record of a fresh install: the default name and id, no
// picture, in GameManager and the room client (after the preferences are
// deleted, so that nothing of the old player is shown).
void ForgetIdentity();

// A new local player id: 16 lowercase hex characters. It tells this device's
// player apart from others, so it comes from the system's entropy and not
// from the game's seeded random source.
std::string NewLocalPlayerId();

}  // namespace crossrace
