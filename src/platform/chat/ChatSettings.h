#pragma once

#include <string>

namespace engine::chat {

// Where the chat service is: host:port, 127.0.0.1:7660 unless CROSSRACE_CHAT
// says otherwise. Its domain names the players (<user id>@<domain>), "crossrace"
// unless CROSSRACE_CHAT_DOMAIN says otherwise.
std::string ChatAddress();
std::string ChatDomain();

// Splits host:port; false when it is not one.
bool SplitAddress(const std::string& address, std::string& host, unsigned short& port);

}  // namespace engine::chat
