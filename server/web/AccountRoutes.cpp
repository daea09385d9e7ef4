// Accounts and their tokens: creation, sign-in, renewal and signing out.
#include <algorithm>
#include <ctime>

#include "Accounts.h"
#include "Names.h"
#include "Replies.h"
#include "WebService.h"

namespace crossrace::web {

namespace {

using Request = HttpRequest;
using Response = HttpResponse;

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void Busy(Response& res) {
    WebService::Fail(res, 503, "too many sign-ins at once");
    res.headers.emplace_back("Retry-After", "1");
}

}  // namespace

void WebService::SignedIn(Response& res, const Identity& who, const std::string& token) {
    Reply(res, {{"player_id", who.playerId},
                {"token", token},
                {"name", who.name},
                {"expires_in", settings_.tokenSeconds},
                {"expires_at", Now() + settings_.tokenSeconds}});
}

void WebService::Create(Response& res, const std::string& name, std::optional<std::string> nameKey,
                        std::optional<std::string> passwordHash) {
    std::string token = accounts::NewToken();
    NewPlayer p{{},
                name,
                std::move(nameKey),
                std::move(passwordHash),
                accounts::TokenHash(token),
                Now() + settings_.tokenSeconds,
                settings_.startingBalance};
    // Ids are random; on the rare clash draw again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        p.playerId = accounts::NewPlayerId();
        switch (storage_.CreatePlayer(p)) {
            case CreateResult::Created:
                return SignedIn(res, {p.playerId, p.name}, token);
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

void WebService::Guest(const Request& req, Response& res, const Form& form) {
    if (Spent(accounts_, req.remoteAddr, res, "too many new accounts from this address")) return;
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

bool WebService::CheckNewLogin(const Request& req, Response& res, const Form& form, NewLogin& out) {
    auto refuse = [&](int status, std::string_view why) {
        Fail(res, status, why);
        return false;
    };
    auto name = form.Get("name");
    auto password = form.Get("password");
    if (!name || !password) return refuse(400, "name and password are needed");
    // Each try costs a slow hash, whether for a new account or a guest's own.
    if (Spent(accounts_, req.remoteAddr, res, "too many new accounts from this address")) return false;
    std::string why;
    auto clean = accounts::CleanName(*name, why);
    if (!clean) return refuse(400, why);
    if (!accounts::PasswordFits(*password, why)) return refuse(400, why);
    auto key = names::Key(*clean, why);
    if (!key) return refuse(400, why);
    // Saves the slow hash for a name we know is taken; the writer checks again.
    if (storage_.FindNamed(*key) || storage_.FindNamed(accounts::NameKey(*clean)))
        return refuse(409, "that name is taken");
    std::string hash;
    if (!hasher_.Run([&] { hash = accounts::HashPassword(*password); })) {
        Busy(res);
        return false;
    }
    if (hash.empty()) return refuse(503, "the password could not be hashed");
    out = {*clean, *key, std::move(hash)};
    return true;
}

void WebService::Register(const Request& req, Response& res, const Form& form) {
    NewLogin login;
    if (CheckNewLogin(req, res, form, login)) Create(res, login.name, login.key, login.hash);
}

void WebService::Upgrade(const Request& req, Response& res, const Form& form, const Identity& who) {
    NewLogin login;
    if (!CheckNewLogin(req, res, form, login)) return;
    switch (storage_.NameGuest(who.playerId, login.name, login.key, login.hash)) {
        case UpgradeResult::Upgraded:
            break;
        case UpgradeResult::NameTaken:
            return Fail(res, 409, "that name is taken");
        case UpgradeResult::HasPassword:
            return Fail(res, 409, "this account has a password already");
        case UpgradeResult::Failed:
            return Fail(res, 503, "the account could not be stored");
    }
    std::string token = accounts::NewToken();
    if (!storage_.AddToken(who.playerId, accounts::TokenHash(token), Now() + settings_.tokenSeconds))
        return Fail(res, 503, "the account could not be stored");
    SignedIn(res, {who.playerId, login.name}, token);
}

void WebService::Login(const Request& req, Response& res, const Form& form) {
    auto name = form.Get("name");
    auto password = form.Get("password");
    if (!name || !password) return Fail(res, 400, "name and password are needed");
    if (Spent(signIns_, req.remoteAddr, res, "too many sign-ins from this address")) return;
    std::string why;
    auto clean = accounts::CleanName(*name, why);
    // Only failures count: each attempt takes one and a success gives it
    // back. One guesser is held to a few per name; the name's own, larger
    // budget holds guessers on many addresses, and only then is the owner
    // kept out too, for no longer than its refill.
    std::string nameKey = accounts::NameKey(clean.value_or(*name).substr(0, 64));
    std::string guesserKey = req.remoteAddr + " " + nameKey;
    int wait = guesses_.Take(guesserKey);
    if (wait == 0) {
        wait = failures_.Take(nameKey);
        if (wait > 0) guesses_.Refund(guesserKey);
    }
    if (wait > 0) {
        Fail(res, 429, "too many wrong passwords for this name");
        res.headers.emplace_back("Retry-After", std::to_string(wait));
        return;
    }
    std::optional<NamedAccount> account;
    if (clean && password->size() <= accounts::kMaxPasswordBytes) {
        if (auto key = names::Key(*clean, why)) account = storage_.FindNamed(*key);
        // An account registered before the canonical form, under its old key.
        if (!account) account = storage_.FindNamed(accounts::NameKey(*clean));
    }
    bool right = false;
    if (account) {
        if (!hasher_.Run([&] { right = accounts::VerifyPassword(account->passwordHash, *password); })) {
            guesses_.Refund(guesserKey);
            failures_.Refund(nameKey);
            return Busy(res);
        }
    }
    if (!right) return Fail(res, 401, "wrong name or password");
    guesses_.Refund(guesserKey);
    failures_.Refund(nameKey);
    std::string token = accounts::NewToken();
    if (!storage_.AddToken(account->who.playerId, accounts::TokenHash(token), Now() + settings_.tokenSeconds))
        return Fail(res, 503, "the login could not be stored");
    SignedIn(res, account->who, token);
}

void WebService::Renew(const Request& req, Response& res) {
    std::string old = accounts::BearerToken(req.HeaderValue("Authorization"));
    if (old.empty()) return Fail(res, 401, "a bearer token is needed");
    std::string token = accounts::NewToken();
    bool failed = false;
    if (!storage_.RenewToken(accounts::TokenHash(old), accounts::TokenHash(token), Now() + settings_.tokenSeconds,
                             failed))
        return failed ? Fail(res, 503, "the token could not be renewed")
                      : Fail(res, 401, "the token is not known or has expired");
    TokenLookup found = storage_.FindToken(accounts::TokenHash(token));
    if (!found.who) return Fail(res, 503, "the token could not be renewed");
    SignedIn(res, *found.who, token);
}

void WebService::Logout(const Request& req, Response& res, bool everywhere) {
    auto who = Authenticate(req, res);
    if (!who) return;
    std::string token = accounts::BearerToken(req.HeaderValue("Authorization"));
    bool ok = everywhere ? storage_.DropTokens(who->playerId) : storage_.DropToken(accounts::TokenHash(token));
    if (!ok) return Fail(res, 503, "the sign-out could not be stored");
    Reply(res, {{"player_id", who->playerId}, {"signed_out", everywhere ? "everywhere" : "this token"}});
}

}  // namespace crossrace::web
