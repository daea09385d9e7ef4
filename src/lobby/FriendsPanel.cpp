#include "lobby/FriendsPanel.h"

#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace {
const char* StateText(int status) {
    switch (status) {
        case engine::chat::ChatUserStatus::Online: return "online";
        case engine::chat::ChatUserStatus::Away: return "away";
        case engine::chat::ChatUserStatus::DND: return "busy";
        default: return "offline";
    }
}
}  // namespace

void FriendsPanel::OnEnable() {
    if (ChatManager::Instance) _subscription = ChatManager::Instance->FriendsChanged += [this] { Refresh(); };
    Refresh();
}

void FriendsPanel::OnDisable() {
    _subscription.Release();
}

void FriendsPanel::ShowPicture(std::size_t row, const std::string& id) {
    if (row >= pictures.size() || !pictures[row]) return;
    pictures[row]->gameObject()->SetActive(true);
    auto it = _pictures.find(id);
    if (it == _pictures.end()) {
        // The default until the service answers; asked once.
        it = _pictures.emplace(id, defaultPicture).first;
        StartCoroutine(WebApi::getphoto(
            id,
            [this, id](engine::SpriteRef sprite) {
                _pictures[id] = sprite;
                Refresh();
            },
            defaultPicture));
    }
    pictures[row]->sprite = it->second;
}

void FriendsPanel::Refresh() {
    const auto* chat = ChatManager::Instance;
    const auto friends = chat ? chat->Friends() : std::vector<std::pair<std::string, int>>{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        if (i < friends.size()) {
            const auto& [id, status] = friends[i];
            const std::string name = FriendList::NameOf(id);
            rows[i]->text = (name.empty() ? id : name) + "  -  " + StateText(status);
            ShowPicture(i, id);
            if (i < dots.size() && dots[i]) {
                dots[i]->gameObject()->SetActive(true);
                dots[i]->color =
                    status == engine::chat::ChatUserStatus::Online ? onlineColour
                    : status == engine::chat::ChatUserStatus::Away || status == engine::chat::ChatUserStatus::DND
                        ? awayColour
                        : offlineColour;
            }
        } else {
            rows[i]->text = "";
            if (i < pictures.size() && pictures[i]) pictures[i]->gameObject()->SetActive(false);
            if (i < dots.size() && dots[i]) dots[i]->gameObject()->SetActive(false);
        }
    }
    if (!statusText) return;
    if (friends.empty())
        statusText->text = "Players you finish an online match with appear here.";
    else if (!chat || !chat->IsOnline())
        statusText->text = "Not connected to the chat: states are unknown.";
    else if (friends.size() > rows.size())
        statusText->text = "and " + std::to_string(friends.size() - rows.size()) + " more";
    else
        statusText->text = "";
}

}  // namespace crossrace
