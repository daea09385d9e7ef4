#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crossrace::web {

// The chat server asks "whose token is this?" with a fresh nonce, and takes
// the answer only with this proof: whatever else answers on the web port
// lacks the service key, and an old answer does not fit a new nonce.
constexpr std::string_view kChatNonceHeader = "X-Crossrace-Nonce";
constexpr std::string_view kChatProofHeader = "X-Crossrace-Proof";

// 32 to 128 lowercase hex digits: 16 to 64 random bytes.
bool IsChatNonce(std::string_view nonce);

// Hex HMAC-SHA256 under key of the label, nonce, player id and name, each
// as "<bytes>:<text>," so no two different triples share a message.
std::string ChatProof(std::string_view key, std::string_view nonce, std::string_view playerId, std::string_view name);

}  // namespace crossrace::web
