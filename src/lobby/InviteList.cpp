#include "lobby/InviteList.h"

#include <algorithm>

#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace {

void InviteList::OnEnable() {
    if (ChatManager::Instance) _subscription = ChatManager::Instance->FriendsChanged += [this] { Refresh(); };
    Refresh();
}

void InviteList::OnDisable() {
    _subscription.Release();
}

void InviteList::Update() {
    // A new room: nobody is invited to it yet.
    const std::string room = GameManager::Instance().PrivateRoomName.value_or("");
    if (room != _room) {
        _room = room;
        _invited.clear();
        Refresh();
    }
    // Whoever sits in the room needs no invitation to it.
    const std::size_t seated = engine::room::RoomClient::Instance().PlayerList().size();
    if (seated != _seated) {
        _seated = seated;
        Refresh();
    }
}

bool InviteList::InRoom(const std::string& id) {
    const auto& room = engine::room::RoomClient::Instance();
    // Outside a room nobody counts as seated, so no friend is filtered out.
    if (!room.InRoom()) return false;
    const auto& players = room.PlayerList();
    return std::any_of(players.begin(), players.end(), [&](const auto& p) { return p.userId == id; });
}

void InviteList::Refresh() {
    _shown.clear();
    const auto* chat = ChatManager::Instance;
    if (chat && chat->IsOnline())
        for (const auto& [id, status] : chat->Friends())
            if (status == engine::chat::ChatUserStatus::Online && !InRoom(id)) _shown.push_back(id);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        // With five friends and three rows, the first three are shown and the last two get no row;
        // with one friend, rows 1 and 2 are hidden.
        const bool used = i < _shown.size();
        if (row.root) row.root->SetActive(used);
        if (!used) continue;
        const std::string name = FriendList::NameOf(_shown[i]);
        if (row.name) row.name->text = name.empty() ? _shown[i] : name;
        const bool invited = std::find(_invited.begin(), _invited.end(), _shown[i]) != _invited.end();
        if (row.invite) {
            row.invite->interactable = !invited;
            if (auto* label = row.invite->gameObject()->Find("Label"))
                if (auto* text = label->GetComponent<engine::Text>()) text->text = invited ? "Invited" : "Invite";
        }
    }
    if (emptyText)
        emptyText->text = !chat || !chat->IsOnline() ? "Not connected to the chat."
                          : _shown.empty()           ? "None of your friends is online."
                                                     : "";
}

void InviteList::OnClick_Invite(int row) {
    auto* chat = ChatManager::Instance;
    // The row must still exist in _shown, and without a room name there is nothing to invite to.
    if (!chat || row < 0 || row >= static_cast<int>(_shown.size()) || _room.empty()) return;
    const auto& room = engine::room::RoomClient::Instance();
    // The invitation names the prize the match will show, not the stake, so both read alike.
    int prize = 0;
    if (room.InRoom()) {
        int stake = engine::room::GetInt(room.CurrentRoom().customProperties, "betAmount").value_or(0);
        prize = CurrentRoomInfoController::WinnerPrize(static_cast<float>(stake), room.CurrentRoom().maxPlayers);
    }
    // Only an invitation that was sent marks the friend, so after a failed one the button stays
    // usable.
    if (chat->SendInvitation(_shown[row], _room, prize)) _invited.push_back(_shown[row]);
    Refresh();
}

}  // namespace crossrace
