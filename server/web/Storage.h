#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crossrace::web {

// Who a token belongs to.
struct Identity {
    std::string playerId;
    std::string name;
};

// A token's player; failed when the storage could not say (not the same as
// an unknown token, which the client must forget).
struct TokenLookup {
    std::optional<Identity> who;
    bool failed = false;
};

struct NamedAccount {
    Identity who;
    std::string passwordHash;  ///< argon2id string, as libsodium writes it
};

struct NewPlayer {
    std::string playerId;
    std::string name;
    std::optional<std::string> nameKey;       ///< folded name; set for named accounts only
    std::optional<std::string> passwordHash;  ///< set for named accounts only
    std::string tokenHash;                    ///< the first token's hash
    std::int64_t tokenExpires = 0;            ///< unix seconds
    std::int64_t balance = 0;
};

enum class CreateResult { Created, IdTaken, NameTaken, Failed };

struct Registration {
    std::string requestId;
    std::int64_t amount = 0;
    std::string useOf;
    std::string notes;
};

struct Debit {
    enum class Outcome { Debited, NotEnough, OtherAmount, Failed };
    Outcome outcome = Outcome::Failed;
    Registration registration;  ///< as first stored under its request id
    std::int64_t balance = 0;   ///< the balance right after the first request
};

struct Picture {
    std::string contentType;
    std::string bytes;
    std::int64_t version = 0;
};

// Everything the service keeps. Writes return only once they are durable.
// SQLite is the one implementation; the interface is what another database
// (PostgreSQL) would have to provide.
class Storage {
  public:
    virtual ~Storage() = default;

    virtual CreateResult CreatePlayer(const NewPlayer& player) = 0;
    // A new token for the player; past kMaxTokens live ones the oldest go.
    virtual bool AddToken(const std::string& playerId, const std::string& tokenHash, std::int64_t expires) = 0;
    // The old token's player gets the new token, and the old one ends within
    // a short grace (requests already sent with it still pass). False when
    // the old token is unknown or expired, or on failure (failed set).
    virtual bool RenewToken(const std::string& oldHash, const std::string& newHash, std::int64_t expires,
                            bool& failed) = 0;
    virtual bool DropToken(const std::string& tokenHash) = 0;
    virtual bool DropTokens(const std::string& playerId) = 0;         ///< sign out everywhere
    virtual TokenLookup FindToken(const std::string& tokenHash) = 0;  ///< live tokens only
    virtual std::optional<NamedAccount> FindNamed(const std::string& nameKey) = 0;
    virtual std::optional<std::int64_t> Balance(const std::string& playerId) = 0;

    // Debits once per (player, request id): a repeat gets the first outcome.
    virtual Debit Register(const std::string& playerId, const Registration& registration) = 0;

    // Returns the picture's new version, or nullopt when it could not be stored.
    // nullopt also when the pictures together would pass quotaBytes (full set).
    virtual std::optional<std::int64_t> SetPicture(const std::string& playerId, const std::string& contentType,
                                                   const std::string& bytes, std::int64_t quotaBytes, bool& full) = 0;
    virtual std::optional<std::int64_t> PictureVersion(const std::string& playerId) = 0;
    virtual std::optional<Picture> GetPicture(const std::string& playerId) = 0;

    // Drops expired tokens, and guests unseen (no debit, sign-in or renewal)
    // since guestsSeenBefore, with all they hold. Returns the guests dropped.
    virtual int Sweep(std::int64_t now, std::int64_t guestsSeenBefore) = 0;
};

constexpr int kMaxTokens = 5;             ///< live tokens per account (devices signed in)
constexpr std::int64_t kTokenGrace = 60;  ///< seconds a renewed token still passes

}  // namespace crossrace::web
