#include "lobby/FriendsPanel.h"

#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "lobby/MatchWatcher.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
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
        // Any state not named above is shown as offline.
        default: return "offline";
    }
}
}  // namespace

void FriendsPanel::OnEnable() {
    if (ChatManager::Instance) _subscription = ChatManager::Instance->FriendsChanged += [this] { Refresh(); };
    if (MatchWatcher::instance && !MatchWatcher::instance->Asking()) MatchWatcher::instance->ClearNote();
    Refresh();
}

void FriendsPanel::WatchRow(std::size_t row) {
    if (row >= _rowIds.size() || !ChatManager::Instance || !MatchWatcher::instance) return;
    std::string key = ChatManager::Instance->WatchKeyOf(_rowIds[row]);
    if (!key.empty()) MatchWatcher::instance->WatchFriend(_rowIds[row], key);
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
    _rowIds.assign(rows.size(), "");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        bool watchable = false;
        if (i < friends.size()) {
            const auto& [id, status] = friends[i];
            const std::string name = FriendList::NameOf(id);
            _rowIds[i] = id;
            watchable = status != engine::chat::ChatUserStatus::Offline && !chat->WatchKeyOf(id).empty();
            rows[i]->text = (name.empty() ? id : name) + "  -  " + (watchable ? "in a match" : StateText(status));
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
        if (i < watchButtons.size() && watchButtons[i]) watchButtons[i]->gameObject()->SetActive(watchable);
    }
    // The watcher's word on a match asked for stays until the list opens again.
    if (!statusText || (MatchWatcher::instance && MatchWatcher::instance->HasNote())) return;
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
