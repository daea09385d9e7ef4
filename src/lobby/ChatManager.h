#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/InvitationMessage.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace crossrace {

// The app's one connection to the chat service: signs in with the player's
// id and web token, joins "invitationChannel", shows the player online,
// records invitations to private games and the friends' online states in
// GameManager. Survives scene loads; the first live one wins.
class ChatManager : public engine::Component, public engine::chat::IChatClientListener {
public:
    static inline ChatManager* Instance = nullptr;
    static constexpr const char* kChannel = "invitationChannel";
    static constexpr double kFirstRetry = 1.0;
    static constexpr double kLongestRetry = 60.0;

    // Makes the client; tests hand in their own.
    using ClientFactory = std::function<std::unique_ptr<engine::chat::ChatClient>(engine::chat::IChatClientListener&)>;
    static inline ClientFactory MakeClient = nullptr;

    // A pending invitation: who sent it and the room it points at.
    struct Invitation {
        std::string senderId;
        std::string senderName;
        std::string roomCode;
        std::int32_t payout = 0;
    };

    void ConnectToChat();

    const std::optional<Invitation>& PendingInvitation() const { return _pending; }
    // Accept hands the invitation over and clears it; decline clears it.
    std::optional<Invitation> AcceptInvitation();
    void DeclineInvitation();

    // Invites a friend to this player's private room; false when not connected.
    bool SendInvitation(const std::string& friendId, const std::string& roomCode, std::int32_t payout);
    bool WithdrawInvitation(const std::string& friendId, const std::string& roomCode);

    // Players this one finished an online match with become friends.
    void AddFriends(const std::vector<std::string>& playerIds);
    // The friends, with their last known status (0 until the service reports one).
    std::vector<std::pair<std::string, int>> Friends() const;

    bool IsOnline() const { return _online; }
    // The key a friend's running match is watched by, as its presence shows
    // it (only friends see it); "" when the friend plays no match.
    std::string WatchKeyOf(const std::string& friendId) const;
    // The text of a presence that offers this player's match to its friends.
    static constexpr const char* kWatchPrefix = "watch:";
    // Seconds the next reconnect waits; 0 while none is planned.
    double RetryDelay() const { return _retryAt ? *_retryAt - _disconnectedAt : 0; }
    bool LoginRefused() const { return _refused; }

    engine::Callback<> InvitationChanged;
    // The player accepted: whoever joins private rooms by code takes it from
    // here (and says so when the room is gone).
    engine::Callback<const Invitation&> InvitationAccepted;
    engine::Callback<> FriendsChanged;
    engine::Callback<> OnlineChanged;

    // The client's notifications.
    void OnDisconnected() override;
    void OnConnected() override;
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
    void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string& channelName) override;
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Update's work: connects, reconnects or lets go as the sign-in changed.
    void FollowSignIn();
    void ScheduleReconnect();
    void SignIn(const std::string& credential);
    void DropClient();
    void SetOnline(bool online);
    // The presence offers the match this device plays, while it plays one.
    void PublishWatchKey();

    std::unique_ptr<engine::chat::ChatClient> _chatClient;
    std::vector<std::unique_ptr<engine::chat::ChatClient>> _retired;  // dropped, freed next frame
    // The sign-in the connection was made for; a new one starts afresh.
    std::string _signedInId, _signedInToken;
    bool _refused = false;
    bool _online = false;
    std::uint64_t _ticketAsk = 0;                                 // a ticket answering an older ask is dropped
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // for the ticket's answer
    double _nextDelay = kFirstRetry;
    double _disconnectedAt = 0;
    std::optional<double> _retryAt;
    std::optional<Invitation> _pending;
    std::string _publishedKey;
    std::map<std::string, std::string> _watchKeys;  // by friend id
    engine::Subscriptions _subscriptions;  // to the match's and the sign-in's news
};

}  // namespace crossrace
