#include "Identity.h"

#include "platform/text/Utf8.h"

namespace crossrace::relay {

bool IsPlayerId(std::string_view id) {
    if (id.size() < 8 || id.size() > 32) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool IsDisplayName(std::string_view name) {
    if (!engine::text::IsUtf8(name)) return false;
    const std::size_t chars = engine::text::Length(name);
    return chars >= 3 && chars <= 16;
}

std::optional<Identity> DevelopmentIdentity(std::string_view token) {
    auto colon = token.find(':');
    Identity who{std::string(token.substr(0, colon)), ""};
    who.name = colon == std::string_view::npos ? "player" + who.playerId.substr(who.playerId.size() > 6 ? who.playerId.size() - 6 : 0)
                                               : std::string(token.substr(colon + 1));
    if (!IsPlayerId(who.playerId) || !IsDisplayName(who.name)) return std::nullopt;
    return who;
}

}  // namespace crossrace::relay
