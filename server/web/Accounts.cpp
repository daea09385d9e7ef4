#include "Accounts.h"

#include <sodium.h>

#include <semaphore>

#include "platform/text/Utf8.h"

namespace crossrace::web::accounts {

namespace {

// Each argon2id hash takes 64 MiB: at most this many at once.
std::counting_semaphore<2> hashSlots(2);

// Holds one slot for its scope, so that each way out of a function gives it back. A third caller
// blocks in acquire until one of the two is free.
struct SlotGuard {
    SlotGuard() { hashSlots.acquire(); }
    ~SlotGuard() { hashSlots.release(); }
};

// Counts UTF-8 characters; -1 for a malformed sequence or a control character.
long CountChars(std::string_view s) {
    long count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto c = engine::text::DecodeAt(s, i);
        const char32_t cp = c.value;
        if (!c.valid || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return -1;
        i += c.bytes;
    }
    return count;
}

std::string RandomDigits(int n) {
    std::string s;
    // randombytes_uniform has no bias; a random byte modulo 10 would favour the digits 0 to 5.
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + randombytes_uniform(10));
    return s;
}

}  // namespace

std::optional<std::string> CleanName(std::string_view raw, std::string& why) {
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    long chars = CountChars(raw);
    if (chars < 0) {
        why = "name must be UTF-8 text without control characters";
        return std::nullopt;
    }
    if (chars < static_cast<long>(kMinNameChars) || chars > static_cast<long>(kMaxNameChars)) {
        why = "name must have 3 to 16 characters";
        return std::nullopt;
    }
    return std::string(raw);
}

std::string NameKey(std::string_view name) {
    std::string key(name);
    // Working by bytes leaves other letters whole, since each byte of a multi-byte UTF-8 character
    // is 0x80 or more.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool PasswordFits(std::string_view password, std::string& why) {
    if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes) {
        why = "password must have 6 to 128 bytes";
        return false;
    }
    return true;
}

std::string NewPlayerId() {
    std::string id(1, 'p');
    id += RandomDigits(15);
    return id;
}

bool IsPlayerId(std::string_view text) {
    // Looser than what NewPlayerId makes: neither the leading "p" nor the length of 16 is
    // required.
    if (text.size() < 8 || text.size() > 32) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string NewToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string TokenHash(std::string_view token) {
    unsigned char out[crypto_generichash_BYTES];
    // Without a key or salt, equal tokens give equal hashes, so a token can be looked up by its
    // hash. The result is raw bytes and may contain zeros.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = header[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return {};
    }
    header.remove_prefix(kScheme.size());
    while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
    while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
    if (header.size() > kMaxTokenBytes) return {};
    return std::string(header);
}

std::string HashPassword(std::string_view password) {
    SlotGuard slot;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The text carries its own salt and limits, so VerifyPassword needs nothing else to repeat the
    // hash.
    return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    SlotGuard slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string NewGuestName() {
    std::string name("Guest");
    name += RandomDigits(4);
    return name;
}

}  // namespace crossrace::web::accounts
