#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crossrace::web {

// Rules for names, passwords, player ids and tokens.
namespace accounts {

constexpr std::size_t kMinNameChars = 3;
constexpr std::size_t kMaxNameChars = 16;
constexpr std::size_t kMinPasswordBytes = 6;
constexpr std::size_t kMaxPasswordBytes = 128;  ///< argon2id reads all of it; keep the work bounded
constexpr std::size_t kMaxTokenBytes = 128;     ///< ours are 64; anything much longer is not ours

// A display name with the spaces around it taken off, or nullopt with the
// reason: 3 to 16 characters of valid UTF-8, no control characters.
std::optional<std::string> CleanName(std::string_view raw, std::string& why);

// The key that makes names unique without regard to case. Folds ASCII
// letters; other letters are compared as written.
std::string NameKey(std::string_view name);

bool PasswordFits(std::string_view password, std::string& why);

// "p" and 15 random digits: lowercase ASCII letters and digits, 8 to 32
// characters, as the chat server's user names need.
std::string NewPlayerId();
bool IsPlayerId(std::string_view text);

// 256 random bits as 64 hex digits; only TokenHash(token) is stored.
std::string NewToken();
std::string TokenHash(std::string_view token);

// The token of an "Authorization: Bearer ..." header value, or empty text.
std::string BearerToken(std::string_view header);

// argon2id, at libsodium's interactive limits. Empty text when the hash
// could not be made (out of memory).
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

// Guest names when the player gives none: "Guest" and four digits.
std::string NewGuestName();

}  // namespace accounts
}  // namespace crossrace::web
