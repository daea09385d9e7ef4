#include "lobby/ChatManager.h"

#include <algorithm>
#include <random>

#include "lobby/FriendList.h"
#include "lobby/InvitationPanel.h"
#include "match/OfflineGameplay.h"
#include "platform/chat/ChatSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/room/RoomClient.h"
#include "platform/room/wire/Limits.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace ChatUserStatus = engine::chat::ChatUserStatus;

void ChatManager::Awake() {
    if (Instance && !Instance->IsDestroyed()) {
        gameObject()->engine().Destroy(gameObject());
        return;
    }
    Instance = this;
    gameObject()->engine().DontDestroyOnLoad(gameObject());
    _subscriptions += OfflineGameplay::OnlineMatchFinished += [this](const auto& players) {
        std::vector<std::string> ids;
        for (const auto& [id, name] : players) {
            FriendList::SetName(id, name);
            ids.push_back(id);
        }
        AddFriends(ids);
    };
    _subscriptions += GameManager::Instance().SignInChanged += [this] { Wake(); };
}

void ChatManager::OnDestroy() {
    if (Instance != this) return;
    Instance = nullptr;
    DropClient();
    _retired.clear();
}

namespace {
// Returns a reference, so the empty fallback has to be static to outlive the call.
const std::string& TokenOf(const GameManager& gm) {
    static const std::string none;
    return gm.NetworkAuthenticationToken ? *gm.NetworkAuthenticationToken : none;
}

// A token alone is not enough: the id must also have the form that FriendList accepts.
bool SignedIn(const GameManager& gm) {
    const auto& token = gm.NetworkAuthenticationToken;
    return token && !token->empty() && FriendList::IsPlayerId(gm.MyPlayFabId);
}
}  // namespace

void ChatManager::Update() {
    // Signed out, and nothing of an earlier sign-in left: every frame of a
    // match played on this device. Nothing to do until the sign-in changes,
    // which wakes the manager, or a connection is asked for.
    bool reset =
        _retired.empty() && !_chatClient && !_retryAt && _signedInId.empty() && _signedInToken.empty() && !_refused;
    if (reset && !SignedIn(GameManager::Instance())) {
        Sleep();
        return;
    }
    FollowSignIn();
    PublishWatchKey();
}

void ChatManager::PublishWatchKey() {
    if (!_online || !_chatClient) return;
    auto& room = engine::room::RoomClient::Instance();
    std::string key = room.InRoom() && !room.IsWatching() ? room.WatchKey() : "";
    if (key == _publishedKey) return;
    _publishedKey = key;
    _chatClient->SetOnlineStatus(ChatUserStatus::Online, key.empty() ? "" : kWatchPrefix + key);
}

std::string ChatManager::WatchKeyOf(const std::string& friendId) const {
    auto it = _watchKeys.find(friendId);
    return it == _watchKeys.end() ? "" : it->second;
}

void ChatManager::FollowSignIn() {
    // Done before Service is called, so a client dropped during its own callback is destroyed
    // outside that call.
    _retired.clear();
    auto& gm = GameManager::Instance();
    const std::string& token = TokenOf(gm);
    if (!SignedIn(gm)) {
        // Signed out: the connection was the previous player's.
        if (_chatClient) {
            _chatClient->Disconnect();
            DropClient();
        }
        _retryAt.reset();
        _signedInId.clear();
        _signedInToken.clear();
        _refused = false;
        return;
    }
    // A changed token counts as a new sign-in even for the same id. After a refusal neither branch
    // runs, because no retry is planned and both values still match.
    if (gm.MyPlayFabId != _signedInId || token != _signedInToken) {
        // A new sign-in: a refusal of the last one no longer stands.
        _refused = false;
        _nextDelay = kFirstRetry;
        ConnectToChat();
    } else if (_retryAt && engine::Time::time >= *_retryAt) {
        ConnectToChat();
    }
    if (_chatClient) _chatClient->Service();
}

void ChatManager::ConnectToChat() {
    Wake();
    auto& gm = GameManager::Instance();
    DropClient();
    _retryAt.reset();
    _signedInId = gm.MyPlayFabId;
    _signedInToken = gm.NetworkAuthenticationToken.value_or("");
    if (!engine::chat::ChatTickets()) return SignIn(_signedInToken);
    // The chat server checks a ticket by itself: the web token stays with the
    // web service, and a web service that cannot answer is tried again here.
    const auto ask = ++_ticketAsk;
    auto answer = [this, ask, alive = std::weak_ptr<bool>(_alive)](std::string ticket, bool refused) {
        if (alive.expired() || ask != _ticketAsk) return;
        if (!ticket.empty()) return SignIn(ticket);
        if (refused) {
            _refused = true;
            CustomLogger::ShowErrorLog("Chat login refused - waiting for the next sign-in");
            return;
        }
        CustomLogger::ShowErrorLog("Chat login could not be checked - trying again later");
        ScheduleReconnect();
    };
    WebApi::ChatTickets()(_signedInToken, std::move(answer));
}

void ChatManager::SignIn(const std::string& credential) {
    auto& gm = GameManager::Instance();
    _chatClient = MakeClient ? MakeClient(*this) : engine::chat::MakeXmppChatClient(*this);
    gm.chatClient = _chatClient.get();
    engine::chat::AuthenticationValues auth;
    auth.UserId = gm.MyPlayFabId;
    auth.Token = credential;
    if (!_chatClient->Connect(engine::chat::ChatAddress(), auth)) {
        CustomLogger::ShowErrorLog("Chat connection could not start: " + engine::chat::ChatAddress());
        ScheduleReconnect();
    }
}

void ChatManager::DropClient() {
    // The client may be the one calling us: it goes once its pump is over.
    if (_chatClient) _retired.push_back(std::move(_chatClient));
    GameManager::Instance().chatClient = nullptr;
    SetOnline(false);
}

void ChatManager::ScheduleReconnect() {
    // 1 s doubling to 60 s, spread so that a server's return is not met by
    // every client at the same moment.
    Wake();
    // Not the game's seeded stream: a draw at a network-timed moment would shift what a seed replays.
    static std::minstd_rand spread{std::random_device{}()};
    const double jitter = 0.75 + 0.5 * std::uniform_real_distribution<double>(0, 1)(spread);
    const double delay = std::min(kLongestRetry, _nextDelay * jitter);
    _disconnectedAt = engine::Time::time;
    _retryAt = engine::Time::time + delay;
    _nextDelay = std::min(kLongestRetry, _nextDelay * 2);
}

void ChatManager::SetOnline(bool online) {
    // Signals are raised on a real change only, so dropping a client that never got online stays
    // silent.
    if (_online == online) return;
    _online = online;
    if (!online) {
        // What friends were is unknown until the service says again.
        auto& friends = GameManager::Instance().FriendsStatus;
        for (auto& entry : friends) entry.second = std::to_string(ChatUserStatus::Offline);
        FriendsChanged();
    }
    OnlineChanged();
}

void ChatManager::OnDisconnected() {
    SetOnline(false);
    if (_chatClient && _chatClient->DisconnectedCause() == engine::chat::ChatDisconnectCause::AuthenticationFailed) {
        // Trying the same token again cannot help; the next sign-in will.
        _refused = true;
        _retryAt.reset();
        CustomLogger::ShowErrorLog("Chat login refused - waiting for the next sign-in");
        return;
    }
    if (_chatClient && _chatClient->DisconnectedCause() == engine::chat::ChatDisconnectCause::AuthenticationUnavailable)
        CustomLogger::ShowErrorLog("Chat login could not be checked - trying again later");
    else
        CustomLogger::ShowLog("Chat disconnected - Reconnect");
    ScheduleReconnect();
}

void ChatManager::OnConnected() {
    CustomLogger::ShowLog("Chat connected");
    // A connection that succeeds ends the series of growing delays; the next loss starts again at
    // the first one.
    _nextDelay = kFirstRetry;
    _chatClient->Subscribe({kChannel});
    // The whole stored list goes to each new connection, which covers friends added while the chat
    // could not be reached.
    const auto friends = FriendList::Load();
    if (!friends.empty()) _chatClient->AddFriends(friends);
}

void ChatManager::OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) {
    CustomLogger::ShowLog("Subscribed to CHAT - set online status!");
    _chatClient->SetOnlineStatus(ChatUserStatus::Online);
    _publishedKey.clear();  // a new connection's presence offers no match yet
    SetOnline(true);
}

void ChatManager::OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) {
    auto& gm = GameManager::Instance();
    if (sender == gm.MyPlayFabId) return;
    if (InvitationMessage::IsInvitation(message)) {
        std::string why;
        auto invitation = InvitationMessage::Parse(message, &why);
        const auto friends = FriendList::Load();
        // Only players this one has played with may invite it.
        if (invitation && std::find(friends.begin(), friends.end(), sender) == friends.end()) {
            invitation.reset();
            why = "not a friend";
        }
        if (!invitation) {
            CustomLogger::ShowErrorLog("Invitation from " + sender + " ignored: " + why);
            return;
        }
        gm.InvitationId = sender;
        gm.PayoutCoins = invitation->payout;
        // Who invites is who sent it, by the name this player knows them by;
        // the name the text carries is the sender's to make up.
        std::string name = FriendList::NameOf(sender);
        if (name.empty()) name = sender;
        _pending = Invitation{sender, name, invitation->roomCode, invitation->payout};
        InvitationPanel::InvitationCame();
        CustomLogger::ShowLog("Invitation from " + sender + " to room " + invitation->roomCode);
        InvitationChanged();
        return;
    }
    // The sender's withdrawal clears the invitation it sent, nothing else does.
    const auto withdrawn = InvitationMessage::ParseWithdrawal(message);
    if (withdrawn && _pending && _pending->senderId == sender && _pending->roomCode == *withdrawn) {
        CustomLogger::ShowLog("Invitation from " + sender + " withdrawn");
        _pending.reset();
        gm.InvitationId = std::string();
        InvitationChanged();
    }
}

std::optional<ChatManager::Invitation> ChatManager::AcceptInvitation() {
    auto invitation = std::move(_pending);
    // A moved-from optional still holds a value, so without the reset the invitation would go on
    // looking pending.
    _pending.reset();
    if (invitation) {
        GameManager::Instance().InvitationId = std::string();
        InvitationChanged();
    }
    return invitation;
}

void ChatManager::DeclineInvitation() {
    AcceptInvitation();
}

bool ChatManager::SendInvitation(const std::string& friendId, const std::string& roomCode, std::int32_t payout) {
    if (!_chatClient || !_online || !FriendList::IsPlayerId(friendId)) return false;
    // The same range that Parse accepts, so the receiver does not refuse the payout.
    if (payout < 0 || payout > InvitationMessage::kMaxPayout) return false;
    const auto text = InvitationMessage::Format(roomCode, payout, GameManager::Instance().MyName);
    CustomLogger::ShowLog("Inviting " + friendId + " to room " + roomCode);
    return _chatClient->SendPrivateMessage(friendId, text);
}

bool ChatManager::WithdrawInvitation(const std::string& friendId, const std::string& roomCode) {
    if (!_chatClient || !_online || !FriendList::IsPlayerId(friendId)) return false;
    return _chatClient->SendPrivateMessage(friendId, InvitationMessage::FormatWithdrawal(roomCode));
}

void ChatManager::AddFriends(const std::vector<std::string>& playerIds) {
    const auto added = FriendList::Add(playerIds, GameManager::Instance().MyPlayFabId);
    // Ids that are invalid, already known or the player's own raise no signal. New ones are stored
    // even while offline, and OnConnected sends them later.
    if (added.empty()) return;
    if (_chatClient && _chatClient->CanChat()) _chatClient->AddFriends(added);
    FriendsChanged();
}

std::vector<std::pair<std::string, int>> ChatManager::Friends() const {
    const auto& statuses = GameManager::Instance().FriendsStatus;
    std::vector<std::pair<std::string, int>> friends;
    // The stored list decides who appears and in which order; a status reported for anyone else is
    // left out.
    for (const auto& id : FriendList::Load()) {
        int status = ChatUserStatus::Offline;
        for (const auto& entry : statuses)
            if (entry.first == id) status = std::atoi(entry.second.c_str());
        friends.emplace_back(id, status);
    }
    return friends;
}

void ChatManager::OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) {
    // Only a friend's presence reaches this player; a text that is not a key is no match.
    const std::string prefix = kWatchPrefix;
    bool key = message.size() == prefix.size() + engine::room::wire::kWatchKeyBytes && message.rfind(prefix, 0) == 0;
    if (status == ChatUserStatus::Offline || (gotMessage && !key))
        _watchKeys.erase(user);
    else if (gotMessage)
        _watchKeys[user] = message.substr(prefix.size());
    CustomLogger::ShowLog("STATUS UPDATE CHAT!");
    CustomLogger::ShowLog("Status change for: " + user + " to: " + std::to_string(status));
    auto& friends = GameManager::Instance().FriendsStatus;
    auto found = std::find_if(friends.begin(), friends.end(), [&](const auto& entry) { return entry.first == user; });
    if (found != friends.end())
        found->second = std::to_string(status);
    else
        friends.emplace_back(user, std::to_string(status));
    FriendsChanged();
}

}  // namespace crossrace
