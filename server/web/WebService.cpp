#include "WebService.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "Accounts.h"
#include "Art.h"
#include "Images.h"
#include "Names.h"

namespace crossrace::web {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

void Send(Response& res, int status, const json& body) {
    res.status = status;
    // Text fields reach us as the client wrote them: bad UTF-8 is replaced, never fatal.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Reply(Response& res, const json& data) {
    Send(res, 200, json{{"data", data}});
}

void Fail(Response& res, int status, std::string_view error) {
    Send(res, status, json{{"error", error}});
}

// A stake: a whole number above 0 in plain decimal digits.
std::optional<std::int64_t> ParseStake(const std::string& text) {
    if (text.empty() || text.size() > 13) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v <= 0 || v > kMaxStake) return std::nullopt;
    return v;
}

bool IsRequestId(const std::string& s) {
    if (s.empty() || s.size() > kMaxRequestIdBytes) return false;
    for (char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

bool FromLoopback(const Request& req) {
    const std::string& a = req.remote_addr;
    return a.rfind("127.", 0) == 0 || a == "::1" || a.rfind("::ffff:127.", 0) == 0;
}

// The whole body, or nullopt once the reply says why not: 413 past the
// limit (httplib stops by itself at its payload bound), 400 when it breaks off.
std::optional<std::string> ReadBody(const Request& req, const httplib::ContentReader& reader, Response& res,
                                    std::size_t limit, const char* tooLarge) {
    // Neither a length nor chunks: HTTP says there is no body.
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) return std::string();
    std::string body;
    std::size_t size = 0;
    bool read = reader([&](const char* data, std::size_t n) {
        size += n;
        if (size <= limit) body.append(data, n);
        return true;  // read to the end, so a kept-alive connection stays in step
    });
    if (!read && res.status != 413) {
        Fail(res, 400, "the request body could not be read");
        return std::nullopt;
    }
    if (!read || size > limit) {
        Fail(res, 413, tooLarge);
        return std::nullopt;
    }
    return body;
}

const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 413:
            return "the request body is too large";
        case 414:
            return "the address is too long";
        case 500:
            return "internal error";
        case 503:
            return "the service is unavailable";
        default:
            return status < 500 ? "the request was refused" : "the service failed";
    }
}

}  // namespace

WebService::WebService(Storage& storage, ServiceSettings settings)
    : storage_(storage),
      settings_(std::move(settings)),
      defaultPicture_(DrawDefaultPicture()),
      banners_{DrawBanner(1), DrawBanner(2)} {}

std::optional<Identity> WebService::Authenticate(const Request& req, Response& res) {
    std::string token = accounts::BearerToken(req.get_header_value("Authorization"));
    if (token.empty()) {
        Fail(res, 401, "a bearer token is needed");
        return std::nullopt;
    }
    TokenLookup found = storage_.FindToken(accounts::TokenHash(token));
    if (found.failed) {
        Fail(res, 503, "the token could not be checked");
    } else if (!found.who) {
        Fail(res, 401, "the token is not known");
    }
    return found.who;
}

void WebService::Install(httplib::Server& server) {
    // The largest body anyone may send is a picture; forms are held to 64 KiB
    // by their handlers, after httplib has stopped reading at this bound.
    server.set_payload_max_length(kMaxPictureBytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(10000);
    // Replies are small: without this each waits on the peer's delayed ACK.
    server.set_tcp_nodelay(true);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

    server.set_error_handler([](const Request&, Response& res) {
        if (res.body.empty()) Fail(res, res.status, StatusText(res.status));
    });
    server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "crossrace-web: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "crossrace-web: %s %s failed\n", req.method.c_str(), req.path.c_str());
        }
        Fail(res, 500, "internal error");
    });
    // Only failures of ours are logged: method and path, never a header or body.
    server.set_logger([](const Request& req, const Response& res) {
        if (res.status >= 500)
            std::fprintf(stderr, "crossrace-web: %s %s answered %d\n", req.method.c_str(), req.path.c_str(),
                         res.status);
    });

    using FormHandler = void (WebService::*)(const Request&, Response&, const Form&);
    using PlayerFormHandler = void (WebService::*)(const Request&, Response&, const Form&, const Identity&);
    using PlayerHandler = void (WebService::*)(const Request&, Response&, const Identity&);
    // Bodies are read here rather than by httplib, whose own bound for
    // URL-encoded forms (8 KiB) is not a setting: forms stop at 64 KiB,
    // pictures at 256 KiB, whatever content type they claim.
    auto readForm = [](const Request& req, const httplib::ContentReader& reader, Response& res) -> std::optional<Form> {
        auto body = ReadBody(req, reader, res, kMaxFormBytes, "the request body is larger than 64 KiB");
        if (!body) return std::nullopt;
        return Form::Parse(*body);
    };
    auto form = [this, readForm](FormHandler method) {
        return [this, readForm, method](const Request& req, Response& res, const httplib::ContentReader& reader) {
            if (auto f = readForm(req, reader, res)) (this->*method)(req, res, *f);
        };
    };
    auto playerForm = [this, readForm](PlayerFormHandler method) {
        return [this, readForm, method](const Request& req, Response& res, const httplib::ContentReader& reader) {
            auto f = readForm(req, reader, res);
            if (!f) return;
            if (auto who = Authenticate(req, res)) (this->*method)(req, res, *f, *who);
        };
    };
    auto player = [this](PlayerHandler method) {
        return [this, method](const Request& req, Response& res) {
            if (auto who = Authenticate(req, res)) (this->*method)(req, res, *who);
        };
    };

    server.Post("/api/accounts/guest", form(&WebService::Guest));
    server.Post("/api/accounts/register", form(&WebService::Register));
    server.Post("/api/accounts/login", form(&WebService::Login));
    server.Get("/api/players/balance", player(&WebService::Balance));
    server.Get("/api/auth/check", [this](const Request& req, Response& res) { Check(req, res); });
    server.Post("/api/tournament/registration", playerForm(&WebService::Registration));
    server.Post("/api/players/profile-image/get", playerForm(&WebService::ProfileAddress));
    server.Post("/api/players/profile-image",
                [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
                    auto body = ReadBody(req, reader, res, kMaxPictureBytes, "a picture may have at most 256 KiB");
                    if (!body) return;
                    if (auto who = Authenticate(req, res)) UploadPicture(res, *body, *who);
                });
    server.Get("/pictures/default.png",
               [this](const Request&, Response& res) { res.set_content(defaultPicture_, "image/png"); });
    server.Get("/pictures/([a-z0-9]{1,32})", [this](const Request& req, Response& res) { ServePicture(req, res); });
    server.Get("/banners/([12])\\.png", [this](const Request& req, Response& res) {
        res.set_content(banners_[req.matches[1].str() == "2" ? 1 : 0], "image/png");
    });
}

void WebService::Create(Response& res, const std::string& name, std::optional<std::string> nameKey,
                        std::optional<std::string> passwordHash) {
    std::string token = accounts::NewToken();
    NewPlayer p{
        {}, name, std::move(nameKey), std::move(passwordHash), accounts::TokenHash(token), settings_.startingBalance};
    // Ids are random; on the rare clash draw again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        p.playerId = accounts::NewPlayerId();
        switch (storage_.CreatePlayer(p)) {
            case CreateResult::Created:
                return Reply(res, {{"player_id", p.playerId}, {"token", token}, {"name", p.name}});
            case CreateResult::NameTaken:
                return Fail(res, 409, "that name is taken");
            case CreateResult::IdTaken:
                continue;
            case CreateResult::Failed:
                return Fail(res, 503, "the account could not be stored");
        }
    }
    Fail(res, 503, "the account could not be stored");
}

void WebService::Guest(const Request&, Response& res, const Form& form) {
    std::string name = accounts::NewGuestName();
    if (auto given = form.Get("name"); given && !given->empty()) {
        std::string why;
        auto clean = accounts::CleanName(*given, why);
        if (!clean) return Fail(res, 400, why);
        auto key = names::Key(*clean, why);
        if (!key) return Fail(res, 400, why);
        // Names registered before the canonical form keep their old key.
        if (storage_.FindNamed(*key) || storage_.FindNamed(accounts::NameKey(*clean)))
            return Fail(res, 409, "that name is taken");
        name = *clean;
    } else {
        // A made-up name too must be nobody's.
        std::string why;
        for (int attempt = 0; attempt < 5 && storage_.FindNamed(names::Key(name, why).value_or("")); ++attempt)
            name = accounts::NewGuestName();
    }
    Create(res, name, std::nullopt, std::nullopt);
}

void WebService::Register(const Request&, Response& res, const Form& form) {
    auto name = form.Get("name");
    auto password = form.Get("password");
    if (!name || !password) return Fail(res, 400, "name and password are needed");
    std::string why;
    auto clean = accounts::CleanName(*name, why);
    if (!clean) return Fail(res, 400, why);
    if (!accounts::PasswordFits(*password, why)) return Fail(res, 400, why);
    auto key = names::Key(*clean, why);
    if (!key) return Fail(res, 400, why);
    // Saves the slow hash for a name we know is taken; the writer checks again.
    if (storage_.FindNamed(*key) || storage_.FindNamed(accounts::NameKey(*clean)))
        return Fail(res, 409, "that name is taken");
    std::string hash = accounts::HashPassword(*password);
    if (hash.empty()) return Fail(res, 503, "the password could not be hashed");
    Create(res, *clean, *key, hash);
}

void WebService::Login(const Request&, Response& res, const Form& form) {
    auto name = form.Get("name");
    auto password = form.Get("password");
    if (!name || !password) return Fail(res, 400, "name and password are needed");
    std::string why;
    auto clean = accounts::CleanName(*name, why);
    std::optional<NamedAccount> account;
    auto key = clean ? names::Key(*clean, why) : std::nullopt;
    if (key && password->size() <= accounts::kMaxPasswordBytes) account = storage_.FindNamed(*key);
    // An account registered before the canonical form, under its old key.
    if (!account && clean && password->size() <= accounts::kMaxPasswordBytes)
        account = storage_.FindNamed(accounts::NameKey(*clean));
    if (!account || !accounts::VerifyPassword(account->passwordHash, *password))
        return Fail(res, 401, "wrong name or password");
    std::string token = accounts::NewToken();
    if (!storage_.AddToken(account->who.playerId, accounts::TokenHash(token)))
        return Fail(res, 503, "the login could not be stored");
    Reply(res, {{"player_id", account->who.playerId}, {"token", token}, {"name", account->who.name}});
}

void WebService::Balance(const Request&, Response& res, const Identity& who) {
    auto balance = storage_.Balance(who.playerId);
    if (!balance) return Fail(res, 503, "the balance could not be read");
    Reply(res, {{"balance", *balance}});
}

void WebService::Check(const Request& req, Response& res) {
    if (!FromLoopback(req)) return Fail(res, 403, "the token check answers callers on this machine only");
    if (auto who = Authenticate(req, res)) Reply(res, {{"player_id", who->playerId}, {"name", who->name}});
}

void WebService::Registration(const Request&, Response& res, const Form& form, const Identity& who) {
    auto playerId = form.Get("player_id");
    auto amount = form.Get("play_amount");
    if (!playerId || !amount) return Fail(res, 400, "player_id and play_amount are needed");
    if (*playerId != who.playerId) return Fail(res, 403, "player_id is not the token's player");
    auto stake = ParseStake(*amount);
    if (!stake) return Fail(res, 400, "play_amount must be a whole number above 0");

    crossrace::web::Registration r{{}, *stake, form.Get("use_of").value_or(""), form.Get("notes").value_or("")};
    if (r.useOf.size() > kMaxUseOfBytes) return Fail(res, 400, "use_of is longer than 64 bytes");
    if (r.notes.size() > kMaxNotesBytes) return Fail(res, 400, "notes is longer than 256 bytes");
    if (auto id = form.Get("request_id")) {
        if (!IsRequestId(*id)) return Fail(res, 400, "request_id must be 1 to 64 visible ASCII characters");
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
            return Fail(res, 402, "not enough coins for this stake");
        case Debit::Outcome::OtherAmount:
            return Fail(res, 409, "this request_id was already used for another play_amount");
        case Debit::Outcome::Failed:
            return Fail(res, 503, "the registration could not be stored");
    }
}

std::string WebService::PictureAddress(const std::string& playerId) {
    if (auto version = storage_.PictureVersion(playerId))
        return settings_.publicUrl + "/pictures/" + playerId + "?v=" + std::to_string(*version);
    return settings_.publicUrl + "/pictures/default.png";
}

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
    auto version = storage_.SetPicture(who.playerId, type, body);
    if (!version) return Fail(res, 503, "the picture could not be stored");
    Reply(res, {{"image", settings_.publicUrl + "/pictures/" + who.playerId + "?v=" + std::to_string(*version)}});
}

void WebService::ServePicture(const Request& req, Response& res) {
    auto picture = storage_.GetPicture(req.matches[1].str());
    if (!picture) return Fail(res, 404, "no such picture");
    res.set_content(picture->bytes, picture->contentType);
}

}  // namespace crossrace::web
