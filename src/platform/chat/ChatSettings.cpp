#include "platform/chat/ChatSettings.h"

#include <cstdlib>

namespace engine::chat {

namespace {
std::string Setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? value : fallback;
}
}  // namespace

std::string ChatAddress() { return Setting("CROSSRACE_CHAT", "127.0.0.1:7660"); }
bool ChatTickets() { return Setting("CROSSRACE_CHAT_TICKETS", "") == "1"; }
bool ChatTls(const std::string& host) {
    const bool loopback = host.rfind("127.", 0) == 0 || host == "localhost" || host == "::1";
    return !loopback || Setting("CROSSRACE_CHAT_TLS", "") == "1";
}
std::string ChatCaFile() { return Setting("CROSSRACE_CHAT_CA_FILE", ""); }
std::string ChatDomain() { return Setting("CROSSRACE_CHAT_DOMAIN", "crossrace"); }

bool SplitAddress(const std::string& address, std::string& host, unsigned short& port) {
    // The last colon splits, so "::1:7660" gives host "::1". On failure host and port stay
    // untouched.
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
    unsigned long value = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checked at each digit, so a long number cannot overflow: 65536 fails at its last digit.
        if (value > 65535) return false;
    }
    if (value == 0) return false;
    host = address.substr(0, colon);
    port = static_cast<unsigned short>(value);
    return true;
}

}  // namespace engine::chat
