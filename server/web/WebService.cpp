#include "WebService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Accounts.h"
#include "Art.h"
#include "ChatProof.h"
#include "Images.h"
#include "Replies.h"

namespace crossrace::web {

namespace {

using Request = HttpRequest;
using Response = HttpResponse;
using nlohmann::json;

void Send(Response& res, int status, const json& body) {
    res.status = status;
    // Text fields reach us as the client wrote them: bad UTF-8 is replaced, never fatal.
    res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    res.contentType = "application/json";
}

}  // namespace

// Successful answers carry their result under "data", so a balance of 40 goes out as
// {"data":{"balance":40}}. Failures carry "error" instead, and a client can tell the two apart by
// the key alone.
void Reply(Response& res, const json& data) {
    Send(res, 200, json{{"data", data}});
}

namespace {

// A stake: a whole number above 0 in plain decimal digits.
std::optional<std::int64_t> ParseStake(const std::string& text) {
    // Thirteen digits at most keep the sum below 10^13, far inside 64 bits, so the loop cannot
    // overflow before the range is checked.
    if (text.empty() || text.size() > 13) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        // Signs, spaces and decimal points are refused here, so "+5" and "5.0" fail, while leading
        // zeros pass: "007" gives 7.
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // Zero can still arrive as "0" or "000", and a text of allowed length can still exceed the
    // largest stake.
    if (v <= 0 || v > kMaxStake) return std::nullopt;
    return v;
}

}  // namespace

bool IsRoomOrId(const std::string& s, std::size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes) return false;
    for (char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

namespace {

bool FromLoopback(const Request& req) {
    const std::string& a = req.remoteAddr;
    return a.rfind("127.", 0) == 0 || a == "::1" || a.rfind("::ffff:127.", 0) == 0;
}

}  // namespace

WebService::WebService(Storage& storage, ServiceSettings settings, TicketSigner tickets)
    : storage_(storage),
      settings_(std::move(settings)),
      defaultPicture_(DrawDefaultPicture()),
      banners_{DrawBanner(1), DrawBanner(2)},
      tickets_(std::move(tickets)),
      accounts_(settings_.accountsPerAddress),
      signIns_(settings_.signInsPerAddress),
      failures_(settings_.failuresPerName),
      guesses_(settings_.failuresPerGuesser),
      uploadsByAddress_(settings_.uploadsPerAddress),
      uploadsByAccount_(settings_.uploadsPerAccount),
      stakes_(settings_.refusalsPerAccount),
      // Half the cores, so that hashing never has them all.
      hasher_(std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2)),
      serviceKeyHash_(settings_.serviceKey.empty() ? std::string() : accounts::TokenHash(settings_.serviceKey)),
      sweeper_([this] { SweepLoop(); }) {}

WebService::~WebService() {
    {
        std::lock_guard lock(sweepMutex_);
        stopping_ = true;
    }
    sweepWake_.notify_all();
    sweeper_.join();
}

void WebService::Sweep() {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    int gone = storage_.Sweep(now, now - settings_.guestIdleSeconds);
    if (gone > 0) std::fprintf(stderr, "crossrace-web: %d unused guest accounts removed\n", gone);
}

void WebService::SweepLoop() {
    // Refunds are looked for a few times a grace (at most once a second),
    // the sweep every ten minutes.
    const auto tick = std::chrono::seconds(std::clamp<std::int64_t>(settings_.refundGraceSeconds / 4, 1, 60));
    auto nextSweep = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::unique_lock lock(sweepMutex_);
    while (!sweepWake_.wait_for(lock, tick, [this] { return stopping_; })) {
        lock.unlock();
        RefundAbandoned();
        if (std::chrono::steady_clock::now() >= nextSweep) {
            Sweep();
            nextSweep = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        }
        lock.lock();
    }
}

bool WebService::Spent(Budget& budget, const std::string& key, Response& res, const char* what) {
    int wait = budget.Take(key);
    if (wait == 0) return false;
    Fail(res, 429, what);
    res.headers.emplace_back("Retry-After", std::to_string(wait));
    return true;
}

std::optional<Identity> WebService::Authenticate(const Request& req, Response& res) {
    std::string token = accounts::BearerToken(req.HeaderValue("Authorization"));
    if (token.empty()) {
        Fail(res, 401, "a bearer token is needed");
        return std::nullopt;
    }
    TokenLookup found = storage_.FindToken(accounts::TokenHash(token));
    if (found.failed) {
        Fail(res, 503, "the token could not be checked");
    } else if (!found.who) {
        Fail(res, 401, "the token is not known or has expired");
    }
    return found.who;
}

void WebService::Fail(Response& res, int status, std::string_view error) {
    Send(res, status, json{{"error", error}});
}

void WebService::Install(HttpServer& server) {
    using FormHandler = void (WebService::*)(const Request&, Response&, const Form&);
    using PlayerFormHandler = void (WebService::*)(const Request&, Response&, const Form&, const Identity&);
    using PlayerHandler = void (WebService::*)(const Request&, Response&, const Identity&);
    // Forms come URL-encoded, as the game sends them; a multipart body is
    // refused by name rather than read as something it is not.
    auto readForm = [](const Request& req, Response& res) -> std::optional<Form> {
        if (req.HeaderValue("Content-Type").rfind("multipart/", 0) == 0) {
            Fail(res, 415, "forms are sent as application/x-www-form-urlencoded");
            return std::nullopt;
        }
        return Form::Parse(req.body);
    };
    auto form = [this, readForm](FormHandler method) {
        return [this, readForm, method](const Request& req, Response& res) {
            if (auto f = readForm(req, res)) (this->*method)(req, res, *f);
        };
    };
    auto playerForm = [this, readForm](PlayerFormHandler method) {
        return [this, readForm, method](const Request& req, Response& res) {
            auto f = readForm(req, res);
            if (!f) return;
            if (auto who = Authenticate(req, res)) (this->*method)(req, res, *f, *who);
        };
    };
    auto player = [this](PlayerHandler method) {
        return [this, method](const Request& req, Response& res) {
            if (auto who = Authenticate(req, res)) (this->*method)(req, res, *who);
        };
    };

    server.Route("POST", "/api/accounts/guest", kMaxFormBytes, form(&WebService::Guest));
    server.Route("POST", "/api/accounts/register", kMaxFormBytes, form(&WebService::Register));
    server.Route("POST", "/api/accounts/login", kMaxFormBytes, form(&WebService::Login));
    server.Route("POST", "/api/accounts/upgrade", kMaxFormBytes, playerForm(&WebService::Upgrade));
    server.Route("POST", "/api/accounts/renew", kMaxFormBytes,
                 [this](const Request& req, Response& res) { Renew(req, res); });
    server.Route("POST", "/api/accounts/logout", kMaxFormBytes,
                 [this](const Request& req, Response& res) { Logout(req, res, false); });
    server.Route("POST", "/api/accounts/logout-everywhere", kMaxFormBytes,
                 [this](const Request& req, Response& res) { Logout(req, res, true); });
    // For a load balancer: is this instance able to serve (its database answering)?
    server.Route(
        "GET", "/health", 0,
        [this](const Request&, Response& res) {
            bool up = storage_.Healthy();
            res.status = up ? 200 : 503;
            res.body = up ? "ok" : "the database does not answer";
            res.contentType = "text/plain";
        });
    server.Route("GET", "/api/players/balance", 0, player(&WebService::Balance));
    server.Route("GET", "/api/auth/check", 0, [this](const Request& req, Response& res) { Check(req, res); });
    server.Route("POST", "/api/auth/ticket", kMaxFormBytes, player(&WebService::Ticket));
    server.Route(
        "GET", "/api/auth/ticket-key", 0,
        [this](const Request&, Response& res) {
            Reply(res, {{"key", tickets_.PublicKey()}, {"algorithm", "Ed25519"}, {"format", "v1"}});
        },
        true);
    server.Route("POST", "/api/tournament/registration", kMaxFormBytes, playerForm(&WebService::Registration));
    InstallMatches(server);
    server.Route("POST", "/api/players/profile-image/get", kMaxFormBytes, playerForm(&WebService::ProfileAddress));
    server.Route("POST", "/api/players/profile-image", kMaxPictureBytes, [this](const Request& req, Response& res) {
        if (Spent(uploadsByAddress_, req.remoteAddr, res, "too many uploads from this address")) return;
        if (auto who = Authenticate(req, res)) UploadPicture(res, req.body, *who);
    });
    server.Route(
        "GET", "/pictures/default.png", 0,
        [this](const Request&, Response& res) {
            res.body = defaultPicture_;
            res.contentType = "image/png";
        },
        true);
    server.Route("GET", "/pictures/([a-z0-9]{1,32})", 0,
                 [this](const Request& req, Response& res) { ServePicture(req, res); });
    server.Route(
        "GET", "/banners/([12])\\.png", 0,
        [this](const Request& req, Response& res) {
            res.body = banners_[req.matches[1] == "2" ? 1 : 0];
            res.contentType = "image/png";
        },
        true);
}

void WebService::Balance(const Request&, Response& res, const Identity& who) {
    auto balance = storage_.Balance(who.playerId);
    if (!balance) return Fail(res, 503, "the balance could not be read");
    Reply(res, {{"balance", *balance}});
}

void WebService::Check(const Request& req, Response& res) {
    if (!FromLoopback(req)) return Fail(res, 403, "the token check answers callers on this machine only");
    const std::string* nonce = req.Header(kChatNonceHeader);
    if (nonce && !IsChatNonce(*nonce)) return Fail(res, 400, "the nonce must be 32 to 128 lowercase hex digits");
    auto who = Authenticate(req, res);
    if (!who) return;
    Reply(res, {{"player_id", who->playerId}, {"name", who->name}});
    if (nonce && !settings_.serviceKey.empty())
        res.headers.emplace_back(kChatProofHeader, ChatProof(settings_.serviceKey, *nonce, who->playerId, who->name));
}

void WebService::Ticket(const Request&, Response& res, const Identity& who) {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    Reply(res, {{"ticket", tickets_.Issue(who, now)},
                {"player_id", who.playerId},
                {"name", who.name},
                {"expires_at", now + kTicketSeconds}});
}

void WebService::Registration(const Request&, Response& res, const Form& form, const Identity& who) {
    auto playerId = form.Get("player_id");
    auto amount = form.Get("play_amount");
    if (!playerId || !amount) return Fail(res, 400, "player_id and play_amount are needed");
    if (*playerId != who.playerId) return Fail(res, 403, "player_id is not the token's player");
    // Refusals are what the budget holds back: the game sends a refused stake
    // again at once, for ever.
    if (int wait = stakes_.Peek(who.playerId)) {
        Fail(res, 429, "too many refused stakes for this account");
        res.headers.emplace_back("Retry-After", std::to_string(wait));
        return;
    }
    auto stake = ParseStake(*amount);
    if (!stake) return Fail(res, 400, "play_amount must be a whole number above 0");

    crossrace::web::Registration r{{}, *stake, form.Get("use_of").value_or(""), form.Get("notes").value_or(""), {}, {}};
    if (r.useOf.size() > kMaxUseOfBytes) return Fail(res, 400, "use_of is longer than 64 bytes");
    if (r.notes.size() > kMaxNotesBytes) return Fail(res, 400, "notes is longer than 256 bytes");
    // The room a stake is for, and the relay's commitment for its match,
    // which tells this match from a later one in a room of the same name.
    auto room = form.Get("room");
    auto match = form.Get("match");
    if (room.has_value() != match.has_value()) return Fail(res, 400, "room and match are sent together");
    if (room) {
        if (!IsRoomOrId(*room, kMaxRoomBytes)) return Fail(res, 400, "room must be 1 to 64 visible ASCII characters");
        if (!IsMatchId(*match)) return Fail(res, 400, "match must be 64 lowercase hex digits");
        r.room = *room;
        r.match = *match;
    }
    if (auto id = form.Get("request_id")) {
        if (!IsRoomOrId(*id, kMaxRequestIdBytes))
            return Fail(res, 400, "request_id must be 1 to 64 visible ASCII characters");
        r.requestId = *id;
    } else {
        // A client that sends no request id gets a debit per request.
        r.requestId = "auto-" + accounts::NewToken();
    }

    Debit d = storage_.Register(who.playerId, r);
    switch (d.outcome) {
        case Debit::Outcome::Debited:
            return Reply(res, {{"request_id", d.registration.requestId},
                               {"play_amount", d.registration.amount},
                               {"use_of", d.registration.useOf},
                               {"notes", d.registration.notes},
                               {"balance", d.balance}});
        case Debit::Outcome::NotEnough:
            stakes_.Take(who.playerId);
            return Fail(res, 402, "not enough coins for this stake");
        case Debit::Outcome::OtherAmount:
            return Fail(res, 409, "this request_id was already used for another play_amount");
        case Debit::Outcome::OtherStake:
            return Fail(res, 409, "this match is paid with another stake, or this player has paid for it");
        case Debit::Outcome::MatchOver:
            return Fail(res, 409, "this match is over: its stakes are paid out or refunded");
        case Debit::Outcome::Failed:
            return Fail(res, 503, "the registration could not be stored");
    }
}

// The version in the query makes the address change with each new picture, so a copy cached under
// the old address is not shown. ServePicture ignores it and sends the current picture.
std::string WebService::PictureAddress(const std::string& playerId) {
    if (auto version = storage_.PictureVersion(playerId))
        return settings_.publicUrl + "/pictures/" + playerId + "?v=" + std::to_string(*version);
    return settings_.publicUrl + "/pictures/default.png";
}

// The caller needs a valid token, but player_id may name another player; it is not compared with
// the token's owner.
void WebService::ProfileAddress(const Request&, Response& res, const Form& form, const Identity&) {
    auto playerId = form.Get("player_id");
    if (!playerId || playerId->empty()) return Fail(res, 400, "player_id is needed");
    // Ids that are not ours (computer seats, say) have no picture: the default.
    std::string id = accounts::IsPlayerId(*playerId) ? *playerId : std::string();
    Reply(res, {{"image", id.empty() ? settings_.publicUrl + "/pictures/default.png" : PictureAddress(id)}});
}

void WebService::UploadPicture(Response& res, const std::string& body, const Identity& who) {
    std::string type = PictureType(body);
    if (type.empty()) return Fail(res, 415, "the picture must be a PNG or JPEG file");
    auto size = ClaimedSize(body);
    if (!size) return Fail(res, 415, "the picture's size cannot be read from its header");
    if (size->width < 1 || size->height < 1 || size->width > kMaxPictureSide || size->height > kMaxPictureSide)
        return Fail(res, 422, "a picture may be at most 2048 by 2048 pixels");
    if (Spent(uploadsByAccount_, who.playerId, res, "too many uploads for this account")) return;
    bool full = false;
    auto version = storage_.SetPicture(who.playerId, type, body, settings_.pictureQuotaBytes, full);
    if (full) return Fail(res, 507, "the service has no room for more pictures");
    if (!version) return Fail(res, 503, "the picture could not be stored");
    Reply(res, {{"image", settings_.publicUrl + "/pictures/" + who.playerId + "?v=" + std::to_string(*version)}});
}

void WebService::ServePicture(const Request& req, Response& res) {
    auto picture = storage_.GetPicture(req.matches[1]);
    if (!picture) return Fail(res, 404, "no such picture");
    res.body = std::move(picture->bytes);
    res.contentType = picture->contentType;
}

}  // namespace crossrace::web
