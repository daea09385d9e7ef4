#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine::room {

// Where the room relay listens: the preference "relay.address", overridden by
// the environment's CROSSRACE_RELAY, both "host:port"; 127.0.0.1:7640 when
// neither is set.
struct RelayAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = 7640;

    static constexpr const char* kPreferenceKey = "relay.address";
    static constexpr const char* kEnvironment = "CROSSRACE_RELAY";

    // "host:port" (a host name or IPv4 address, a port from 1 to 65535).
    static std::optional<RelayAddress> Parse(const std::string& text);
    // The setting in force. A value that does not parse is logged and skipped.
    static RelayAddress FromSettings();
    std::string Text() const { return host + ":" + std::to_string(port); }
};

}  // namespace engine::room
