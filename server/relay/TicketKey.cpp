#include "TicketKey.h"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "Tickets.h"

namespace crossrace::relay {

std::optional<TicketKey> TicketKey::FromText(std::string_view base64, std::string& error) {
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t length = 0;
    if (base64.size() > 128 ||
        sodium_base642bin(key, sizeof key, base64.data(), base64.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != sizeof key) {
        error = "the ticket key is not an Ed25519 public key in base64url";
        return std::nullopt;
    }
    TicketKey k;
    k.base64_ = std::string(base64);
    return k;
}

std::optional<TicketKey> TicketKey::FromFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "cannot read the ticket key from " + path;
        return std::nullopt;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    auto key = FromText(line, error);
    if (!key) error += " (" + path + ")";
    return key;
}

std::optional<TicketKey> TicketKey::Fetch(const std::string& url, double waitSeconds, std::string& error) {
    // "http://host:port/path": httplib wants the origin and the path apart.
    auto slash = url.find('/', url.find("//") == std::string::npos ? 0 : url.find("//") + 2);
    std::string origin = url.substr(0, slash), path = slash == std::string::npos ? "/" : url.substr(slash);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        httplib::Client client(origin);
        client.set_connection_timeout(1);
        client.set_read_timeout(2);
        if (auto reply = client.Get(path)) {
            auto body = nlohmann::json::parse(reply->body, nullptr, false);
            const auto* data = body.is_object() && body.contains("data") ? &body["data"] : nullptr;
            if (reply->status == 200 && data && data->is_object() && data->contains("key") && (*data)["key"].is_string())
                return FromText((*data)["key"].get<std::string>(), error);
            error = url + " answered " + std::to_string(reply->status) + " without a ticket key";
            return std::nullopt;  // an answer that is wrong stays wrong
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            error = "the ticket key could not be fetched from " + url;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

std::optional<Identity> TicketKey::Check(std::string_view ticket, std::int64_t unixNow) const {
    auto who = web::CheckTicket(base64_, ticket, unixNow);
    // Signed or not, a player the rest of the relay could not show is refused.
    if (!who || !IsPlayerId(who->playerId) || !IsDisplayName(who->name)) return std::nullopt;
    return Identity{who->playerId, who->name};
}

bool TicketKey::Expired(std::string_view ticket, std::int64_t unixNow) const {
    return !web::CheckTicket(base64_, ticket, unixNow) && web::CheckTicket(base64_, ticket, 0);
}

}  // namespace crossrace::relay
