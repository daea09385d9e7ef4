#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage.h"

namespace crossrace::web {

constexpr std::int64_t kTicketSeconds = 300;  ///< long enough to join a room or the chat, short enough not to revoke

// Short-lived identity tickets, signed with Ed25519 (libsodium), that other
// services check with the public key alone, without asking this one.
//
// A ticket is "v1." + base64url(payload) + "." + base64url(signature), no
// padding; the signature covers "v1." + base64url(payload), and the payload
// is JSON: {"sub": player id, "name": name, "iat": issued, "exp": expires},
// in Unix seconds.
class TicketSigner {
  public:
    // Reads the secret key from path, or makes one there (mode 0600) when the
    // file is missing; nullopt with the reason when it cannot.
    static std::optional<TicketSigner> Load(const std::string& path, std::string& error);

    std::string Issue(const Identity& who, std::int64_t now) const;
    std::string PublicKey() const;  ///< base64url, no padding

  private:
    std::string secret_;  ///< 64 bytes, libsodium's form (seed and public key)
};

// The ticket's player when the signature holds under the key and now lies
// before its expiry; nullopt for anything else.
std::optional<Identity> CheckTicket(std::string_view publicKeyBase64, std::string_view ticket, std::int64_t now);

}  // namespace crossrace::web
