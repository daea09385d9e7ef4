#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/room/RoomTypes.h"
#include "platform/ui/Sprite.h"

namespace engine {
class Image;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// One friend's place on the private-room panel.
struct PlayerInfo {
    engine::Image* playerImage = nullptr;
    engine::Text* playName = nullptr;
};

// The panel of a private room: its six-digit code, large, with a copy
// button; the local player and the friends who have joined; Play for the
// room's master once every seat is taken. Under the seats, `inviteList` is the
// place for an "Invite" row per online friend (filled by the chat).
class PlayWithFriendsClassic : public engine::Component {
public:
    std::vector<PlayerInfo> playersJoinedInfo;
    engine::Image* myImage = nullptr;
    engine::Text* myName = nullptr;
    engine::Object* plyBtn = nullptr;
    engine::Text* roomIdText = nullptr;
    // The frames of the friends' places; in a two-seat room only the first shows.
    std::vector<engine::Object*> playerAvatar;
    // "Copied" after the copy button, the seats' count, what happens next.
    engine::Text* copiedText = nullptr;
    engine::Text* statusText = nullptr;
    engine::Object* inviteList = nullptr;

    void UpdateUserInfo();
    void OnPlayerLeft(const engine::room::Player& leftPlayer);
    void SetRoomId();
    void OnClick_PlayBtn();
    void OnClick_CopyCode();
    // The picture shown for a friend of that nickname, if any.
    engine::SpriteRef PictureOf(const std::string& nickName) const;
    // The match is on its way (after Play, or the master's word).
    void ShowStarting();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int GetFirstFreeSlot() const;
    void getphoto(const std::string& userIdToGet, int indexToFill);
    void ClearSlots();
};

}  // namespace crossrace
