#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crossrace::chatauth {

// What a sign-in's credentials say about the player.
enum class Verdict { Accepted, Refused, Unavailable };

// Answers ejabberd's external authentication requests ("auth:USER:HOST:PASS",
// "isuser:USER:HOST", ...). The password is either a ticket that crossrace-web
// signed, checked here with its public key, or a web token, which only
// crossrace-web can check (checkToken: the token's player id, or nullopt with
// unavailable set when it could not say).
class ExtAuth {
  public:
    using KeySource = std::function<std::optional<std::string>()>;  ///< base64url public key
    using TokenCheck = std::function<std::optional<std::string>(const std::string& token, bool& unavailable)>;
    using Clock = std::function<std::int64_t()>;

    ExtAuth(KeySource key, TokenCheck checkToken, Clock now, bool tokens);

    // One request's text to its answer: true for 1, false for 0.
    bool Answer(std::string_view request);
    Verdict Check(std::string_view user, std::string_view password);

    static bool ValidPlayerId(std::string_view id);

  private:
    KeySource keySource_;
    TokenCheck checkToken_;
    Clock now_;
    bool tokens_;
    std::optional<std::string> key_;
};

// ejabberd's framing: a two-byte big-endian length before each request and
// each answer. Reads requests from in and writes answers to out until in ends;
// false for a frame that cannot be read.
bool Serve(int in, int out, ExtAuth& auth);

}  // namespace crossrace::chatauth
