// crossrace-chatauth: the chat server's external authentication (ejabberd's
// extauth protocol on stdin/stdout). A player signs in with their player id
// and a ticket of crossrace-web, checked here with the service's public key,
// or with a web token, which crossrace-web checks.
//   crossrace-chatauth --web URL [--ticket-key KEY] [--tickets-only]
#include <httplib.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ExtAuth.h"

using crossrace::chatauth::ExtAuth;

namespace {

constexpr int kTimeoutSeconds = 5;

int Usage() {
    std::fprintf(stderr, "usage: crossrace-chatauth --web http://HOST:PORT [--ticket-key KEY] [--tickets-only]\n");
    return 2;
}

std::optional<nlohmann::json> GetData(const std::string& web, const std::string& path, const httplib::Headers& headers,
                                      int& status) {
    httplib::Client client(web);
    client.set_connection_timeout(kTimeoutSeconds);
    client.set_read_timeout(kTimeoutSeconds);
    const auto reply = client.Get(path, headers);
    status = reply ? reply->status : 0;
    if (!reply || reply->status != 200) return std::nullopt;
    auto body = nlohmann::json::parse(reply->body, nullptr, false);
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) return std::nullopt;
    return body["data"];
}

}  // namespace

int main(int argc, char** argv) {
    std::string web, key;
    bool tokens = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tickets-only") {
            tokens = false;
        } else if ((a == "--web" || a == "--ticket-key") && i + 1 < argc) {
            (a == "--web" ? web : key) = argv[++i];
        } else {
            return Usage();
        }
    }
    if (web.rfind("http://", 0) != 0 && web.rfind("https://", 0) != 0) return Usage();
    if (sodium_init() < 0) return 1;

    auto keySource = [&]() -> std::optional<std::string> {
        if (!key.empty()) return key;
        int status = 0;
        const auto data = GetData(web, "/api/auth/ticket-key", {}, status);
        if (!data || !data->contains("key") || !(*data)["key"].is_string()) {
            std::fprintf(stderr, "crossrace-chatauth: no ticket key from %s (status %d)\n", web.c_str(), status);
            return std::nullopt;
        }
        return (*data)["key"].get<std::string>();
    };
    auto checkToken = [&](const std::string& token, bool& unavailable) -> std::optional<std::string> {
        int status = 0;
        const auto data = GetData(web, "/api/auth/check", {{"Authorization", "Bearer " + token}}, status);
        if (data && data->contains("player_id") && (*data)["player_id"].is_string())
            return (*data)["player_id"].get<std::string>();
        unavailable = status != 401;  // unreachable, failing or confused: the token may be good
        return std::nullopt;
    };
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Each of ejabberd's pool of these asks at start, not at its first ticket.
    if (key.empty()) key = keySource().value_or("");
    ExtAuth auth(keySource, checkToken, now, tokens);
    return crossrace::chatauth::Serve(STDIN_FILENO, STDOUT_FILENO, auth) ? 0 : 1;
}
