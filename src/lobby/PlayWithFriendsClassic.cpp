#include "lobby/PlayWithFriendsClassic.h"

#include "lobby/RoomSetupManager.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/core/Engine.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"
#include "state/Enumerations.h"
#include "state/GameManager.h"
#include "state/StaticProfilePicManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

using engine::room::RoomClient;

void PlayWithFriendsClassic::OnEnable() {
    auto& gm = GameManager::Instance();
    if (myImage) myImage->sprite = gm.MyProfileImage;
    if (myName) myName->text = gm.MyName;
    if (plyBtn) plyBtn->SetActive(false);
    if (copiedText) copiedText->text = "";
}

void PlayWithFriendsClassic::OnDisable() {
    ClearSlots();
    // Stops pictures still loading, so none arrives for places that were just cleared.
    StopAllCoroutines();
}

void PlayWithFriendsClassic::ClearSlots() {
    for (auto& slot : playersJoinedInfo) {
        if (slot.playName) slot.playName->text = "";
        if (slot.playerImage) {
            // A free place shows its empty ring only.
            slot.playerImage->sprite = nullptr;
            slot.playerImage->color = engine::Color::Clear();
        }
    }
}

void PlayWithFriendsClassic::SetRoomId() {
    if (roomIdText) roomIdText->text = GameManager::Instance().PrivateRoomName.value_or("");
}

int PlayWithFriendsClassic::GetFirstFreeSlot() const {
    // A place without a playName is passed over, so UpdateUserInfo can write the name of the
    // returned slot without a test. The result is -1 when nothing is free.
    for (std::size_t s = 0; s < playersJoinedInfo.size(); ++s)
        if (playersJoinedInfo[s].playName && playersJoinedInfo[s].playName->text.empty()) return static_cast<int>(s);
    return -1;
}

void PlayWithFriendsClassic::UpdateUserInfo() {
    auto& room = RoomClient::Instance();
    auto& gm = GameManager::Instance();
    int maxPlayers = room.InRoom() ? room.CurrentRoom().maxPlayers : gm.RequiredPlayers;
    if (room.InRoom()) {
        CustomLogger::ShowLog(std::to_string(maxPlayers));
        // There is one frame per friend, the local player having a place of their own: four seats
        // show frames 0 to 2, two seats show frame 0.
        for (std::size_t f = 0; f < playerAvatar.size(); ++f)
            playerAvatar[f]->SetActive(maxPlayers == 2 ? f == 0 : static_cast<int>(f) < maxPlayers - 1);
    }
    CustomLogger::ShowLog("Required player count   " + std::to_string(gm.RequiredPlayers));
    // Listed afresh each time, so nobody shows twice and a leaver's place is free.
    ClearSlots();
    // A picture request is tied to a slot number. Left running, an old one could put its picture
    // on another friend who now has that slot.
    StopAllCoroutines();
    int count = static_cast<int>(room.PlayerList().size());
    for (const auto& p : room.PlayerList()) {
        // The local player shows in myName and myImage; by id, as names may repeat.
        if (p.isLocal) continue;
        int s = GetFirstFreeSlot();
        if (s < 0) break;
        playersJoinedInfo[static_cast<std::size_t>(s)].playName->text = p.nickName;
        getphoto(p.userId, s);
    }
    // The count includes the local player, so a four-seat room is full with three friends listed.
    bool full = room.InRoom() && count >= maxPlayers;
    if (full && room.IsMasterClient()) {
        CustomLogger::ShowErrorLog("Room is closing!!!!   " + std::to_string(gm.RequiredPlayers) + "    " +
                                   std::to_string(count));
        room.SetRoomOpen(false);
        room.SetRoomVisible(false);
    }
    if (plyBtn) plyBtn->SetActive(full && room.IsMasterClient());
    if (statusText) {
        if (!full)
            statusText->text = std::to_string(count) + " of " + std::to_string(maxPlayers) +
                               " players. Tell your friends the code.";
        else
            statusText->text = room.IsMasterClient() ? "Everyone is here. Press Play." : "Everyone is here. Waiting for the host to start.";
    }
}

void PlayWithFriendsClassic::OnPlayerLeft(const engine::room::Player& leftPlayer) {
    for (auto& slot : playersJoinedInfo)
        if (slot.playName && slot.playName->text == leftPlayer.nickName) {
            slot.playName->text = "";
            if (slot.playerImage) {
                slot.playerImage->sprite = nullptr;
                slot.playerImage->color = engine::Color::Clear();
            }
        }
    // The rebuild moves the remaining friends up into the first places and sets the button and
    // status again.
    UpdateUserInfo();
}

void PlayWithFriendsClassic::getphoto(const std::string& userIdToGet, int indexToFill) {
    auto* pics = StaticProfilePicManager::instance;
    engine::SpriteRef fallback = pics ? pics->defaultProfileSprite : nullptr;
    if (auto* image = playersJoinedInfo[static_cast<std::size_t>(indexToFill)].playerImage) {
        // The default picture shows until the real one arrives, and white undoes the transparent
        // colour that ClearSlots gave the image.
        image->sprite = fallback;
        image->color = engine::Color::White();
    }
    StartCoroutine(WebApi::getphoto(
        userIdToGet,
        [this, indexToFill](engine::SpriteRef sprite) {
            auto& slot = playersJoinedInfo[static_cast<std::size_t>(indexToFill)];
            // An empty name means the place was freed meanwhile, so the late picture is dropped.
            if (slot.playerImage && slot.playName && !slot.playName->text.empty()) slot.playerImage->sprite = sprite;
        },
        fallback));
}

void PlayWithFriendsClassic::OnClick_PlayBtn() {
    auto& room = RoomClient::Instance();
    // The button reflects the last UpdateUserInfo, so the master role and the head count are
    // tested again at the click.
    if (!room.InRoom() || !room.IsMasterClient()) return;
    if (static_cast<int>(room.PlayerList().size()) < room.CurrentRoom().maxPlayers) return;
    room.SetRoomOpen(false);
    room.SetRoomVisible(false);
    // The event starts the other devices; the master starts its own countdown directly through the
    // lobby below.
    room.RaiseEvent(ToInt(EnumRoomEvent::LoadScene), std::nullopt);
    if (auto* lobby = GameManager::Instance().RoomSetupManager) lobby->LoadPrivateRoomScene();
}

void PlayWithFriendsClassic::OnClick_CopyCode() {
    std::string code = GameManager::Instance().PrivateRoomName.value_or("");
    if (code.empty()) return;
    bool copied = engine::Clipboard::Current().SetText(code);
    if (copiedText) copiedText->text = copied ? "Copied" : "Could not copy";
}

engine::SpriteRef PlayWithFriendsClassic::PictureOf(const std::string& nickName) const {
    // The first place with that nickname wins, and a name not on show gives null.
    for (const auto& slot : playersJoinedInfo)
        if (slot.playName && slot.playName->text == nickName && slot.playerImage) return slot.playerImage->sprite;
    return nullptr;
}

void PlayWithFriendsClassic::ShowStarting() {
    if (plyBtn) plyBtn->SetActive(false);
    if (statusText) statusText->text = "The match starts in a moment.";
}

}  // namespace crossrace
