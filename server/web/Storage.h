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

// HasPassword: the account is named already (or gone); only guests are upgraded.
enum class UpgradeResult { Upgraded, NameTaken, HasPassword, Failed };

struct Registration {
    std::string requestId;
    std::int64_t amount = 0;
    std::string useOf;
    std::string notes;
    std::string room;   ///< the room the stake is for; empty: a plain debit
    std::string match;  ///< the relay's commitment for that room's match; set with room
};

struct Debit {
    // OtherStake: the match holds another stake, or this player paid it
    // already under another request id. MatchOver: settled or refunded.
    enum class Outcome { Debited, NotEnough, OtherAmount, OtherStake, MatchOver, Failed };
    Outcome outcome = Outcome::Failed;
    Registration registration;  ///< as first stored under its request id
    std::int64_t balance = 0;   ///< the balance right after the first request
};

// A refereed match's end as its relay reports it.
struct MatchReport {
    std::string match;  ///< the commitment: one match, whatever the room's name
    std::string room;
    std::int64_t stake = 0;
    std::vector<std::string> seats;  ///< user ids in the shared order; computer seats too
    std::vector<int> ranking;        ///< seats, best first; empty: ended without a result
    std::string digest;
    std::string mode;           ///< the match's mode as the relay names it; may be empty
    std::vector<int> points;    ///< one per seat when known, else empty
    std::string record;         ///< the relay's record of the match, deflated (zlib); may be empty
};

enum class MatchState { Open, Settled, Refunded };

struct Settlement {
    enum class Outcome { Done, NotPaid, Mismatch, Failed };
    Outcome outcome = Outcome::Failed;
    MatchState state = MatchState::Open;  ///< as it stands after the call, first report's outcome
    std::string winner;
    std::int64_t prize = 0;  ///< credited to the winner; 0 when the house keeps the pool
};

// What one player's stake in a match came to.
struct MatchResult {
    bool known = false;  ///< the player paid for this match
    MatchState state = MatchState::Open;
    std::int64_t stake = 0;
    std::int64_t paid = 0;  ///< prize or refund credited to this player
};

struct MatchPayments {
    bool known = false;
    MatchState state = MatchState::Open;
    std::string room;
    std::int64_t stake = 0;
    std::vector<std::string> payers;
};

// One line of a player's history: a match they paid for or were seated in.
struct HistoryEntry {
    std::string match;
    std::int64_t at = 0;  ///< unix seconds: when it ended, else when it was paid for
    std::string mode;
    int seats = 0;
    std::int64_t stake = 0;
    MatchState state = MatchState::Open;
    int place = 0;  ///< 1 first; 0 when the player is not ranked
    int points = 0;
    std::int64_t paid = 0;  ///< prize or refund credited to the player
    bool record = false;    ///< the relay's record is kept
};

struct RecordLookup {
    enum class Outcome { Found, NoSuchMatch, NotAPlayer, NoRecord, Failed };
    Outcome outcome = Outcome::Failed;
    std::string bytes;
};

// Matches with a result the player was seated in.
struct PlayerStats {
    std::int64_t played = 0, won = 0, lost = 0;
};

struct LeaderRow {
    std::string playerId, name;
    std::int64_t won = 0;  ///< coins won as prizes
};

struct Leaderboard {
    bool failed = false;
    std::vector<LeaderRow> top;  ///< most won first; equal sums by player id
    std::int64_t ownWon = 0;
    std::int64_t ownPlace = 0;   ///< 1 + players who won more; 0 when the player won nothing
};

struct Picture {
    std::string contentType;
    std::string bytes;
    std::int64_t version = 0;
};

// Everything the service keeps. Writes return only once they are durable.
// SQLite (one instance, the default) and PostgreSQL (several instances on one
// database) implement it.
class Storage {
  public:
    virtual ~Storage() = default;

    virtual CreateResult CreatePlayer(const NewPlayer& player) = 0;
    // A guest becomes a named account in place: id, balance and tokens kept.
    virtual UpgradeResult NameGuest(const std::string& playerId, const std::string& name, const std::string& nameKey,
                                    const std::string& passwordHash) = 0;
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
    // A stake for a match is taken once per player, at the match's one stake.
    virtual Debit Register(const std::string& playerId, const Registration& registration) = 0;

    // Pays a match out once in one transaction: the winner the prize, payers
    // not seated their stake back; with no ranking everybody is refunded. A
    // repeat gets the first outcome and moves nothing.
    virtual Settlement Settle(const MatchReport& report, std::int64_t prizePercent) = 0;
    virtual MatchPayments Payments(const std::string& match) = 0;
    virtual MatchResult ResultFor(const std::string& match, const std::string& playerId) = 0;
    // Open matches whose first stake came before paidBefore; refund them with Settle.
    virtual std::vector<MatchReport> Abandoned(std::int64_t paidBefore) = 0;

    // A report's seats, mode, points and record are kept with its first
    // outcome. A report with stake 0 is a free match: kept once, no coins move.
    // The player's matches (paid for or seated in), newest first; nullopt on failure.
    virtual std::optional<std::vector<HistoryEntry>> History(const std::string& playerId, int limit) = 0;
    // The relay's record, for a player of the match (seated or paid) only.
    virtual RecordLookup Record(const std::string& match, const std::string& playerId) = 0;
    virtual std::optional<PlayerStats> Stats(const std::string& playerId) = 0;
    // Prizes credited since `since` (unix seconds), summed per player.
    virtual Leaderboard Leaders(std::int64_t since, const std::string& playerId, int limit) = 0;

    // Returns the picture's new version, or nullopt when it could not be stored.
    // nullopt also when the pictures together would pass quotaBytes (full set).
    virtual std::optional<std::int64_t> SetPicture(const std::string& playerId, const std::string& contentType,
                                                   const std::string& bytes, std::int64_t quotaBytes, bool& full) = 0;
    virtual std::optional<std::int64_t> PictureVersion(const std::string& playerId) = 0;
    virtual std::optional<Picture> GetPicture(const std::string& playerId) = 0;

    // Drops expired tokens, and guests unseen (no debit, sign-in or renewal)
    // since guestsSeenBefore, with all they hold. Returns the guests dropped.
    virtual int Sweep(std::int64_t now, std::int64_t guestsSeenBefore) = 0;

    // The database answers a query now.
    virtual bool Healthy() = 0;
};

constexpr int kMaxTokens = 5;             ///< live tokens per account (devices signed in)
constexpr std::int64_t kTokenGrace = 60;  ///< seconds a renewed token still passes

}  // namespace crossrace::web
