#include "ChatProof.h"

#include <sodium.h>

namespace crossrace::web {

namespace {

void Field(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += ',';
}

}  // namespace

bool IsChatNonce(std::string_view nonce) {
    if (nonce.size() < 32 || nonce.size() > 128) return false;
    for (char c : nonce)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string ChatProof(std::string_view key, std::string_view nonce, std::string_view playerId, std::string_view name) {
    std::string message;
    Field(message, "crossrace-chat-check");
    Field(message, nonce);
    Field(message, playerId);
    Field(message, name);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    char hex[sizeof mac * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

}  // namespace crossrace::web
