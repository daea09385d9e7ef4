/*
 * Finds the relay's address by trying the environment, then the stored preference, then the
 * defaults of the struct. A value that is set but malformed falls through to the next source.
 */
#include "platform/room/RelayAddress.h"

#include <charconv>
#include <cstdlib>

#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"

namespace engine::room {

std::optional<RelayAddress> RelayAddress::Parse(const std::string& text) {
    auto colon = text.rfind(':');
    // Both sides of the last colon must hold something. In "relay:7640" the colon is at 5, the
    // host is "relay" and the port text "7640".
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    std::string host = text.substr(0, colon);
    // A colon left in the host means there were several, as in an IPv6 address.
    if (host.find_first_of(" \t/:") != std::string::npos) return std::nullopt;
    unsigned port = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    // The number must reach the end of the text: "80x" stops early, "-1" does not parse as
    // unsigned, and 70000 parses but is out of range.
    if (ec != std::errc() || ptr != end || port == 0 || port > 65535) return std::nullopt;
    return RelayAddress{host, static_cast<std::uint16_t>(port)};
}

RelayAddress RelayAddress::FromSettings() {
    if (const char* env = std::getenv(kEnvironment); env && *env) {
        if (auto a = Parse(env)) return *a;
        Log::Error(std::string(kEnvironment) + " is not host:port: " + env);
    }
    std::string stored = Preferences::GetString(kPreferenceKey);
    if (!stored.empty()) {
        if (auto a = Parse(stored)) return *a;
        Log::Error(std::string("The preference ") + kPreferenceKey + " is not host:port: " + stored);
    }
    return RelayAddress{};
}

}  // namespace engine::room
