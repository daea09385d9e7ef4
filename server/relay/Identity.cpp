#include "Identity.h"

#include "platform/room/wire/Codec.h"

namespace crossrace::relay {

bool IsPlayerId(std::string_view id) {
    if (id.size() < 8 || id.size() > 32) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool IsDisplayName(std::string_view name) {
    if (!engine::room::wire::IsUtf8(name)) return false;
    std::size_t chars = 0;
    for (char c : name)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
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
