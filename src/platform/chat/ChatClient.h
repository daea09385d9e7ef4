#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine::chat {

// Online states as the chat service reports them; 2 is "online".
namespace ChatUserStatus {
inline constexpr int Offline = 0;
inline constexpr int Invisible = 1;
inline constexpr int Online = 2;
inline constexpr int Away = 3;
inline constexpr int DND = 4;
}  // namespace ChatUserStatus

// Why the client is (or was last) disconnected.
enum class ChatDisconnectCause {
    None,
    ServerUnreachable,          // no connection could be made
    AuthenticationFailed,       // the service refused the user id and token
    AuthenticationUnavailable,  // the service could not check them now: try again later
    ConnectionLost,             // the connection broke or the server closed it
    ClientDisconnect,           // Disconnect() was called
};

// Who the client signs in as: the user id names the player on the service;
// the token proves it.
struct AuthenticationValues {
    std::string UserId;
    std::string Token;
};

// Notifications of a chat client, delivered on the caller's thread during
// Service().
class IChatClientListener {
public:
    virtual ~IChatClientListener() = default;
    virtual void OnDisconnected() = 0;
    virtual void OnConnected() = 0;
    // One result per channel asked for, in the order asked.
    virtual void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) = 0;
    virtual void OnPrivateMessage(const std::string& sender, const std::string& message,
                                  const std::string& channelName) = 0;
    // A friend's online state changed (ChatUserStatus), or the text it shows
    // with it (gotMessage: `message` is that text, "" for none).
    virtual void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) = 0;
};

// The one connection to the chat service. Nothing happens between calls:
// Service() sends what is queued and dispatches what has arrived.
class ChatClient {
public:
    virtual ~ChatClient() = default;

    // Starts connecting to host:port; false when it cannot even start.
    virtual bool Connect(const std::string& address, const AuthenticationValues& auth) = 0;
    virtual void Service() = 0;
    virtual void Disconnect() = 0;
    virtual bool CanChat() const = 0;
    virtual ChatDisconnectCause DisconnectedCause() const = 0;

    virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
    // The state, with a text for the friends who see it ("" for none).
    virtual bool SetOnlineStatus(int status, const std::string& message = "") = 0;
    virtual bool SendPrivateMessage(const std::string& target, const std::string& message) = 0;
    // Friends see each other's online state once both have added the other.
    virtual bool AddFriends(const std::vector<std::string>& userIds) = 0;
};

// A client on the real service (XMPP through libstrophe).
std::unique_ptr<ChatClient> MakeXmppChatClient(IChatClientListener& listener);

}  // namespace engine::chat
