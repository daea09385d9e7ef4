#pragma once

#include <string>

namespace engine::chat {

// Where the chat service is: host:port, 127.0.0.1:7660 unless CROSSRACE_CHAT
// says otherwise. Its domain names the players (<user id>@<domain>), "crossrace"
// unless CROSSRACE_CHAT_DOMAIN says otherwise.
std::string ChatAddress();
std::string ChatDomain();
// Whether the game signs in with an identity ticket of the web service
// (CROSSRACE_CHAT_TICKETS=1: a server that checks them, the ejabberd nodes)
// rather than its web token.
bool ChatTickets();
// Whether the connection must be encrypted (STARTTLS): off loopback always,
// on loopback when CROSSRACE_CHAT_TLS=1. The server's certificate is checked
// against the system's authorities, or those of CROSSRACE_CHAT_CA_FILE.
bool ChatTls(const std::string& host);
std::string ChatCaFile();

// Splits host:port; false when it is not one.
bool SplitAddress(const std::string& address, std::string& host, unsigned short& port);

}  // namespace engine::chat
