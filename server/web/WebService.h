#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Budget.h"
#include "Form.h"
#include "Hasher.h"
#include "HttpServer.h"
#include "Storage.h"
#include "Tickets.h"

namespace crossrace::web {

struct ServiceSettings {
    std::int64_t startingBalance = 1000;
    std::string publicUrl;                       ///< start of the picture addresses, no trailing '/'
    std::int64_t tokenSeconds = 7 * 86400;       ///< a token's lifetime; renewing gives a new one
    std::int64_t guestIdleSeconds = 30 * 86400;  ///< an unused guest account goes after this
    std::int64_t pictureQuotaBytes = 512 << 20;  ///< all pictures together
    Rate accountsPerAddress{20, 3};              ///< new accounts (guest or named) from one address
    Rate signInsPerAddress{30, 1};               ///< sign-in attempts from one address
    Rate failuresPerName{50, 10};                ///< wrong passwords for one name, from all addresses
    Rate failuresPerGuesser{5, 60};              ///< wrong passwords for one name from one address
    Rate uploadsPerAddress{20, 3};
    Rate uploadsPerAccount{5, 60};
    Rate refusalsPerAccount{10, 1};  ///< refused stakes (the game sends one again at once)
    std::string serviceKey;                  ///< what the relays prove themselves with; empty: none may
    std::int64_t refundGraceSeconds = 6 * 3600;  ///< a paid match nobody reported is refunded after this
};

// Limits on what a client may send.
constexpr std::size_t kMaxFormBytes = 64 * 1024;      ///< every form post
constexpr std::size_t kMaxPictureBytes = 256 * 1024;  ///< a profile picture upload
constexpr std::size_t kMaxRequestIdBytes = 64;
constexpr std::size_t kMaxUseOfBytes = 64;
constexpr std::size_t kMaxNotesBytes = 256;
constexpr std::int64_t kMaxStake = 1'000'000'000'000;  ///< keeps sums far from overflow
constexpr std::size_t kMaxRoomBytes = 64;
constexpr std::size_t kMaxDigestBytes = 128;
constexpr std::size_t kMaxReportedSeats = 4;  ///< seats of a match
constexpr std::int64_t kPrizePercent = 80;    ///< of the pool, to the winner, as the game's prize table shows
constexpr std::size_t kMaxRecordBytes = 1 << 20;  ///< a relay's record of one match; a real one is some KiB
constexpr std::size_t kMaxReportBytes = kMaxRecordBytes / 3 * 4 + kMaxFormBytes;  ///< the record as base64url
constexpr int kMaxPoints = 1'000'000;
constexpr int kHistoryLength = 50;   ///< matches a player's history lists
constexpr int kLeaderboardLength = 100;

// 1 to maxBytes visible ASCII characters (request ids, room names).
bool IsRoomOrId(const std::string& s, std::size_t maxBytes);
// A match's id: its relay's commitment, 64 lowercase hex digits.
bool IsMatchId(const std::string& s);
// A relay's record as kept (zlib) back to its bytes; false past kMaxRecordBytes.
bool InflateRecord(const std::string& deflated, std::string& plain);

// The HTTP face of the service: every path, its checks and its JSON replies.
class WebService {
  public:
    WebService(Storage& storage, ServiceSettings settings, TicketSigner tickets);
    ~WebService();  ///< stops the sweeper

    // Drops expired tokens and unused guests; also every ten minutes.
    void Sweep();

    // Routes and their body bounds on a server not yet listening.
    void Install(HttpServer& server);
    // The JSON body of every refusal, the server's own included.
    static void Fail(HttpResponse& res, int status, std::string_view error);
    // For a port that is known only once bound; set before the server listens.
    void SetPublicUrl(std::string url) { settings_.publicUrl = std::move(url); }

  private:
    // The one place where a bearer token becomes a player; a missing or
    // unknown token has been answered with 401 (a storage failure with 503)
    // when it returns nullopt.
    std::optional<Identity> Authenticate(const HttpRequest& req, HttpResponse& res);

    // 429 with Retry-After when the key's budget is spent; true when so.
    static bool Spent(Budget& budget, const std::string& key, HttpResponse& res, const char* what);

    void Guest(const HttpRequest& req, HttpResponse& res, const Form& form);
    void Register(const HttpRequest& req, HttpResponse& res, const Form& form);
    void Login(const HttpRequest& req, HttpResponse& res, const Form& form);
    void Upgrade(const HttpRequest& req, HttpResponse& res, const Form& form, const Identity& who);
    // A name and password for an account, checked as register and upgrade
    // both check them, and the password's hash; false once `res` says why not.
    struct NewLogin {
        std::string name, key, hash;
    };
    bool CheckNewLogin(const HttpRequest& req, HttpResponse& res, const Form& form, NewLogin& out);
    void Renew(const HttpRequest& req, HttpResponse& res);
    void Logout(const HttpRequest& req, HttpResponse& res, bool everywhere);
    void Balance(const HttpRequest& req, HttpResponse& res, const Identity& who);
    void Check(const HttpRequest& req, HttpResponse& res);
    void Ticket(const HttpRequest& req, HttpResponse& res, const Identity& who);
    void Registration(const HttpRequest& req, HttpResponse& res, const Form& form, const Identity& who);
    void ProfileAddress(const HttpRequest& req, HttpResponse& res, const Form& form, const Identity& who);
    void UploadPicture(HttpResponse& res, const std::string& body, const Identity& who);
    void ServePicture(const HttpRequest& req, HttpResponse& res);

    // Matches (MatchRoutes.cpp): the relays' reports and the players' results.
    void InstallMatches(HttpServer& server);
    // True when the request carries the service key; otherwise answered with 401.
    bool FromService(const HttpRequest& req, HttpResponse& res) const;
    void Payments(const HttpRequest& req, HttpResponse& res);
    void Report(const HttpRequest& req, HttpResponse& res, const Form& form);
    void Result(const HttpRequest& req, HttpResponse& res, const Identity& who);
    // History, records, statistics, leaderboard (HistoryRoutes.cpp).
    void InstallHistory(HttpServer& server);
    void History(const HttpRequest& req, HttpResponse& res, const Identity& who);
    void MatchRecordOf(const HttpRequest& req, HttpResponse& res, const Identity& who);
    void Stats(const HttpRequest& req, HttpResponse& res, const Identity& who);
    void Leaders(const HttpRequest& req, HttpResponse& res, const Identity& who);
    // Refunds the paid matches that no relay reported within the grace.
    void RefundAbandoned();

    // Makes a new player with a fresh id and first token and answers with them.
    void Create(HttpResponse& res, const std::string& name, std::optional<std::string> nameKey,
                std::optional<std::string> passwordHash);
    void SignedIn(HttpResponse& res, const Identity& who, const std::string& token);
    void SweepLoop();
    std::string PictureAddress(const std::string& playerId);

    Storage& storage_;
    ServiceSettings settings_;
    std::string defaultPicture_;
    std::string banners_[2];
    TicketSigner tickets_;

    Budget accounts_, signIns_, failures_, guesses_, uploadsByAddress_, uploadsByAccount_, stakes_;
    Hasher hasher_;
    std::string serviceKeyHash_;  ///< of settings_.serviceKey; compared in constant time

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace crossrace::web
