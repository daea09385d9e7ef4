#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/ui/Sprite.h"

namespace engine::chat {
class ChatClient;
}

namespace crossrace {

class RoomSetupManager;

// The process-wide player record: who the local player is, the lobby's
// private-room and computer-player flags, the chat client and the friends'
// online status. Made on first use, kept until the process ends.
class GameManager {
public:
    // Main thread only; made on the first call and never replaced. Inline, as
    // it is asked for on every frame.
    static GameManager& Instance() { return instance_ ? *instance_ : Make(); }
    // One per process; a copy would read the sign-in of the original.
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    std::string adminurl = "";
    std::string MyName = "PLayer";
    std::optional<std::string> MyProfilePicUrl;  // null until set
    // Who signed in: read here, written through the setters below, so that
    // whoever follows the sign-in (the chat manager) hears of each change
    // instead of looking every frame.
    const std::string& MyPlayFabId = myPlayFabId_;
    const std::optional<std::string>& NetworkAuthenticationToken = networkAuthenticationToken_;
    void SetMyPlayFabId(std::string id);
    void SetNetworkAuthenticationToken(std::optional<std::string> token);
    // After either of the two changed.
    engine::Callback<> SignInChanged;
    engine::SpriteRef MyProfileImage;
    engine::SpriteRef FacebookProfileImage;
    bool IsLoggedInViaFb = false;
    engine::chat::ChatClient* chatClient = nullptr;
    std::optional<std::string> InvitationId;
    std::int32_t PayoutCoins = 0;
    float amount_in_hold = 0;
    float win_amount = 0;
    float play_amount = 0;
    bool firstrecharge = false;
    bool firstregistration = false;
    std::optional<std::string> joincode;
    std::optional<std::string> joinerid;
    std::vector<std::pair<std::string, std::string>> FriendsStatus;
    std::int32_t tournamentID = 0;
    bool PrivateRoomSelected = false;
    std::optional<std::string> PrivateRoomName;
    std::int32_t RequiredPlayers = 0;
    ::crossrace::RoomSetupManager* RoomSetupManager = nullptr;
    bool IsBotAvailable = false;
    std::int32_t BotWinLogic = 2;
    bool isPlayWithBots = false;

private:
    GameManager() = default;
    std::string myPlayFabId_ = "1";
    std::optional<std::string> networkAuthenticationToken_;
    static GameManager& Make();
    static inline GameManager* instance_ = nullptr;
};

}  // namespace crossrace
