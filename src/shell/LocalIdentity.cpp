/*
 * Carries the player's identity from the preferences, or from the defaults, into GameManager and
 * the room client. GameManager is written first and the client copies from it, so both hold the
 * same name and id.
 */
#include "shell/LocalIdentity.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"

namespace crossrace {

void ApplyStoredIdentity() {
    auto& gm = GameManager::Instance();
    auto& client = engine::room::RoomClient::Instance();

    std::string name = engine::Preferences::GetString(AppConstants::PlayerName);
    if (!name.empty()) gm.MyName = name;
    client.NickName = gm.MyName;

    // Signed in, the web service's id is the player's everywhere; offline,
    // the one made on this device.
    std::string id = engine::Preferences::GetString("playerid");
    std::string token = engine::Preferences::GetString("token");
    // The service's id counts only together with a token; an id left without one gives way to the
    // local id.
    if (id.empty() || token.empty()) id = engine::Preferences::GetString(kLocalPlayerIdKey);
    if (!id.empty()) gm.SetMyPlayFabId(id);
    if (!token.empty()) gm.SetNetworkAuthenticationToken(token);
    client.UserId = gm.MyPlayFabId;
}

void ForgetIdentity() {
    auto& gm = GameManager::Instance();
    auto& client = engine::room::RoomClient::Instance();
    gm.MyName = "PLayer";
    gm.SetMyPlayFabId("1");
    gm.MyProfileImage = nullptr;
    gm.MyProfilePicUrl.reset();
    gm.SetNetworkAuthenticationToken(std::nullopt);
    client.NickName = gm.MyName;
    client.UserId = gm.MyPlayFabId;
}

std::string NewLocalPlayerId() {
    std::random_device device;
    // The shift leaves the low 32 bits zero, so the XOR simply fills them with the second draw.
    std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // Room for 16 digits and the terminator; zero padding keeps the length fixed, so 255 becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace crossrace
