#include "shell/WebAccount.h"

#include "platform/prefs/Preferences.h"
#include "platform/text/Utf8.h"
#include "shell/LocalIdentity.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"

namespace crossrace {

using engine::Preferences;

namespace {

constexpr const char* kGuestKey = "guest";

bool IsPlayerId(const std::string& id) {
    if (id.size() < 8 || id.size() > 32) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool IsToken(const std::string& token) {
    if (token.empty() || token.size() > 512) return false;
    // This range also shuts out bytes above 0x7F, whether char is signed (they are negative) or
    // unsigned (they exceed '~').
    for (char c : token)
        if (c <= ' ' || c > '~') return false;
    return true;
}

bool IsName(const std::string& name) {
    std::size_t n = engine::text::Length(name);
    if (n < 1 || n > 16) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

std::optional<WebAccount> WebAccount::FromReply(const engine::http::Response& reply) {
    auto json = reply.Json();
    if (!json || !json->is_object() || !json->contains("data")) return std::nullopt;
    const auto& data = (*json)["data"];
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return std::nullopt;
        return data[key].get<std::string>();
    };
    auto id = text("player_id"), token = text("token"), name = text("name");
    if (!id || !token || !name || !IsPlayerId(*id) || !IsToken(*token) || !IsName(*name)) return std::nullopt;
    WebAccount account{*id, *token, *name};
    if (data.contains("expires_at") && data["expires_at"].is_number_integer())
        account.expiresAt = data["expires_at"].get<std::int64_t>();
    if (data.contains("expires_in") && data["expires_in"].is_number())
        account.expiresIn = data["expires_in"].get<double>();
    return account;
}

void WebAccount::Store() const {
    Preferences::SetString("token", token);
    if (expiresAt > 0)
        Preferences::SetString(WebAccount::kExpiresKey, std::to_string(expiresAt));
    else
        Preferences::DeleteKey(WebAccount::kExpiresKey);
    Preferences::SetString("playerid", playerId);
    Preferences::SetString(AppConstants::PlayerName, name);
    Preferences::SetString("login", "yes");
    if (guest)
        Preferences::SetString(kGuestKey, "yes");
    else
        Preferences::DeleteKey(kGuestKey);
    ApplyStoredIdentity();
}

bool IsSignedIn() { return !Preferences::GetString("token").empty() && !Preferences::GetString("playerid").empty(); }

bool IsGuest() { return IsSignedIn() && Preferences::GetString(kGuestKey) == "yes"; }

void SignOut() {
    Preferences::DeleteKey("token");
    Preferences::DeleteKey(WebAccount::kExpiresKey);
    Preferences::DeleteKey("playerid");
    Preferences::DeleteKey("login");
    Preferences::DeleteKey(kGuestKey);
    auto& gm = GameManager::Instance();
    gm.SetNetworkAuthenticationToken(std::nullopt);
    gm.SetMyPlayFabId("1");
    ApplyStoredIdentity();
}

}  // namespace crossrace
