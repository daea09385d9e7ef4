#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Identity.h"

namespace crossrace::relay {

// crossrace-web's public ticket key, with which the relay checks sign-in
// tickets itself instead of asking the web service on every connect.
class TicketKey {
public:
    // GET url (crossrace-web's /api/auth/ticket-key), asked again every quarter
    // second until it answers or waitSeconds pass, so that a relay started
    // beside the web service need not be started after it.
    static std::optional<TicketKey> Fetch(const std::string& url, double waitSeconds, std::string& error);
    // The key as crossrace-web gives it (base64url, no padding), first line of path.
    static std::optional<TicketKey> FromFile(const std::string& path, std::string& error);
    static std::optional<TicketKey> FromText(std::string_view base64, std::string& error);

    // The ticket's player when it is signed with this key, unexpired at
    // unixNow and names a player id and display name of crossrace-web's form.
    std::optional<Identity> Check(std::string_view ticket, std::int64_t unixNow) const;
    // Signed with this key but expired: worth a new ticket, not a new sign-in.
    bool Expired(std::string_view ticket, std::int64_t unixNow) const;
    const std::string& Text() const { return base64_; }

private:
    std::string base64_;
};

}  // namespace crossrace::relay
