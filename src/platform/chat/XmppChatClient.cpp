// The chat client on XMPP (libstrophe). A player is <user id>@<domain>, the
// token is the password; a channel is a group chat room on rooms.<domain>;
// online status is presence; friends are presence subscriptions.

#include <strophe.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/chat/ChatSettings.h"
#include "platform/log/Log.h"

namespace engine::chat {

namespace {

constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
constexpr const char* kMucUserNs = "http://jabber.org/protocol/muc#user";
// A message longer than this is not ours to read.
constexpr std::size_t kMaxMessage = 4096;
// The server answers subscription requests past its budget (30 at once,
// then one every 2 s) with an error: friends are asked for in step with it,
// each friend being two requests.
constexpr std::size_t kFriendsAtOnce = 10;
constexpr auto kFriendEvery = std::chrono::seconds(5);

// Each connection signs in on a resource of its own, so that the player's
// second device never pushes the first off.
std::string NewResource() {
    std::random_device random;
    char text[16];
    std::snprintf(text, sizeof text, "game-%08x", static_cast<unsigned>(random()));
    return text;
}

// One flag for the whole process, so the library is initialized once however many clients are
// made.
std::once_flag* InitFlag() {
    static std::once_flag flag;
    return &flag;
}

struct Jid {
    std::string node, domain, resource;
};

Jid SplitJid(const char* text) {
    Jid jid;
    if (!text) return jid;
    std::string s = text;
    const auto slash = s.find('/');
    if (slash != std::string::npos) {
        jid.resource = s.substr(slash + 1);
        s.resize(slash);
    }
    const auto at = s.find('@');
    if (at != std::string::npos) {
        jid.node = s.substr(0, at);
        jid.domain = s.substr(at + 1);
    } else {
        jid.domain = s;
    }
    return jid;
}

// Presence without a show element means plainly online. "xa", extended away, folds into Away, and
// a show value not listed here counts as Online.
int StatusOf(xmpp_stanza_t* presence) {
    const char* type = xmpp_stanza_get_type(presence);
    if (type && std::string(type) == "unavailable") return ChatUserStatus::Offline;
    xmpp_stanza_t* show = xmpp_stanza_get_child_by_name(presence, "show");
    // The text of an element is a child node of its own, so it is read from the first child of
    // show.
    const char* text = show ? xmpp_stanza_get_text_ptr(xmpp_stanza_get_children(show)) : nullptr;
    if (!text) return ChatUserStatus::Online;
    const std::string value = text;
    if (value == "away" || value == "xa") return ChatUserStatus::Away;
    if (value == "dnd") return ChatUserStatus::DND;
    return ChatUserStatus::Online;
}

// The presence's <status> text, "" when it has none.
std::string StatusTextOf(xmpp_stanza_t* presence) {
    xmpp_stanza_t* status = xmpp_stanza_get_child_by_name(presence, "status");
    xmpp_stanza_t* body = status ? xmpp_stanza_get_children(status) : nullptr;
    const char* text = body ? xmpp_stanza_get_text_ptr(body) : nullptr;
    return text ? text : "";
}

class XmppChatClient final : public ChatClient {
public:
    explicit XmppChatClient(IChatClientListener& listener) : listener_(listener) {
        std::call_once(*InitFlag(), [] { xmpp_initialize(); });
        // The library keeps the address of logger_ and passes this back to OnLog, so both are set
        // before the context is made and the object must stay where it is.
        logger_.handler = &XmppChatClient::OnLog;
        logger_.userdata = this;
        ctx_ = xmpp_ctx_new(nullptr, &logger_);
    }

    ~XmppChatClient() override {
        // The connection belongs to the context, so it is released first.
        Release();
        xmpp_ctx_free(ctx_);
    }

    bool Connect(const std::string& address, const AuthenticationValues& auth) override {
        Release();
        std::string host;
        unsigned short port = 0;
        if (!SplitAddress(address, host, port) || auth.UserId.empty()) {
            cause_ = ChatDisconnectCause::ServerUnreachable;
            return false;
        }
        domain_ = ChatDomain();
        userId_ = auth.UserId;
        conn_ = xmpp_conn_new(ctx_);
        // PLAIN in the clear on loopback only: elsewhere the ticket or token
        // goes inside TLS, with the server's certificate checked.
        const bool tls = ChatTls(host);
        xmpp_conn_set_flags(conn_, (tls ? XMPP_CONN_FLAG_MANDATORY_TLS : XMPP_CONN_FLAG_DISABLE_TLS) |
                                       XMPP_CONN_FLAG_DISABLE_SM);
        if (const std::string ca = ChatCaFile(); tls && !ca.empty()) xmpp_conn_set_cafile(conn_, ca.c_str());
        const std::string jid = userId_ + "@" + domain_ + "/" + NewResource();
        xmpp_conn_set_jid(conn_, jid.c_str());
        xmpp_conn_set_pass(conn_, auth.Token.c_str());
        authFailed_ = false;
        authUnavailable_ = false;
        connected_ = false;
        cause_ = ChatDisconnectCause::None;
        if (xmpp_connect_client(conn_, host.c_str(), port, &XmppChatClient::OnConnection, this) != XMPP_EOK) {
            xmpp_conn_release(conn_);
            conn_ = nullptr;
            cause_ = ChatDisconnectCause::ServerUnreachable;
            return false;
        }
        return true;
    }

    void Service() override {
        if (conn_) xmpp_run_once(ctx_, 0);
        if (connected_ && rosterKnown_) AskFriends();
        // Notifications leave the library's callbacks first, so a listener may
        // drop or replace this client while it handles one.
        while (!pending_.empty()) {
            auto work = std::move(pending_.front());
            pending_.erase(pending_.begin());
            work();
        }
    }

    // Ends the session on the caller's request. OnDisconnected is not sent for it, since
    // userDisconnect_ makes OnConnection swallow the event.
    void Disconnect() override {
        if (conn_ && connected_) {
            userDisconnect_ = true;
            xmpp_disconnect(conn_);
            // Gives the library up to ten passes, each waiting at most a millisecond, to close the
            // stream; after that the connection is released regardless.
            for (int i = 0; i < 10 && conn_ && !xmpp_conn_is_disconnected(conn_); ++i) xmpp_run_once(ctx_, 1);
        }
        Release();
        // Set after the passes above, so it replaces whatever cause stood before.
        cause_ = ChatDisconnectCause::ClientDisconnect;
    }

    bool CanChat() const override { return connected_; }
    ChatDisconnectCause DisconnectedCause() const override { return cause_; }

    // True means the join requests went out; the answers come together in one OnSubscribed. A new
    // call replaces the list still being waited for.
    bool Subscribe(const std::vector<std::string>& channels) override {
        if (!connected_ || channels.empty()) return false;
        asked_ = channels;
        // -1 is unanswered, 0 refused, 1 joined; the index matches asked_.
        answers_.assign(channels.size(), -1);
        for (const auto& channel : channels) {
            xmpp_stanza_t* presence = xmpp_presence_new(ctx_);
            // The user id is also the nickname in the room, which is how OnRoomPresence recognizes
            // the answers meant for this player.
            const std::string to = RoomJid(channel) + "/" + userId_;
            xmpp_stanza_set_to(presence, to.c_str());
            xmpp_stanza_t* x = xmpp_stanza_new(ctx_);
            xmpp_stanza_set_name(x, "x");
            xmpp_stanza_set_ns(x, kMucNs);
            xmpp_stanza_t* history = xmpp_stanza_new(ctx_);
            xmpp_stanza_set_name(history, "history");
            // Asks the room not to replay old messages on joining.
            xmpp_stanza_set_attribute(history, "maxstanzas", "0");
            xmpp_stanza_add_child(x, history);
            // The parent now holds the child, so only the local reference is dropped.
            xmpp_stanza_release(history);
            xmpp_stanza_add_child(presence, x);
            xmpp_stanza_release(x);
            xmpp_send(conn_, presence);
            xmpp_stanza_release(presence);
        }
        return true;
    }

    bool SetOnlineStatus(int status, const std::string& message) override {
        if (!connected_) return false;
        xmpp_stanza_t* presence = xmpp_presence_new(ctx_);
        const char* show = status == ChatUserStatus::Away ? "away" : status == ChatUserStatus::DND ? "dnd" : nullptr;
        if (status == ChatUserStatus::Offline || status == ChatUserStatus::Invisible)
            xmpp_stanza_set_type(presence, "unavailable");
        if (show) AddTextChild(presence, "show", show);
        if (!message.empty()) AddTextChild(presence, "status", message.c_str());
        xmpp_send(conn_, presence);
        xmpp_stanza_release(presence);
        return true;
    }

    bool SendPrivateMessage(const std::string& target, const std::string& message) override {
        // An @ or / in the target would change the address built below, since the domain and
        // resource are split at these characters. True means handed to the library, not delivered.
        if (!connected_ || target.empty() || target.find_first_of("@/") != std::string::npos) return false;
        const std::string to = target + "@" + domain_;
        xmpp_stanza_t* stanza = xmpp_message_new(ctx_, "chat", to.c_str(), nullptr);
        xmpp_message_set_body(stanza, message.c_str());
        xmpp_send(conn_, stanza);
        xmpp_stanza_release(stanza);
        return true;
    }

    bool AddFriends(const std::vector<std::string>& userIds) override {
        for (const auto& id : userIds) {
            if (friends_.insert(id).second && !asked_friends_.count(id)) toAsk_.push_back(id);
        }
        return connected_;
    }

private:
    std::string RoomJid(const std::string& channel) const { return channel + "@rooms." + domain_; }

    // Builds an element whose text sits in a nested text node, the shape StatusOf reads back.
    void AddTextChild(xmpp_stanza_t* parent, const char* name, const char* text) {
        xmpp_stanza_t* child = xmpp_stanza_new(ctx_);
        xmpp_stanza_set_name(child, name);
        xmpp_stanza_t* body = xmpp_stanza_new(ctx_);
        xmpp_stanza_set_text(body, text);
        xmpp_stanza_add_child(child, body);
        xmpp_stanza_release(body);
        xmpp_stanza_add_child(parent, child);
        xmpp_stanza_release(child);
    }

    // Addressed to the bare user, without a resource, as subscriptions belong to the account and
    // not to one device.
    void SendPresence(const std::string& user, const char* type) {
        xmpp_stanza_t* presence = xmpp_presence_new(ctx_);
        const std::string to = user + "@" + domain_;
        xmpp_stanza_set_to(presence, to.c_str());
        xmpp_stanza_set_type(presence, type);
        xmpp_send(conn_, presence);
        xmpp_stanza_release(presence);
    }

    // Asks the friends the roster does not show as asked yet: to see theirs
    // and to let them see ours (a pre-approval when they have not asked).
    void AskFriends() {
        const auto now = std::chrono::steady_clock::now();
        while (!toAsk_.empty() && (burst_ > 0 || now >= nextAsk_)) {
            const std::string id = toAsk_.front();
            toAsk_.erase(toAsk_.begin());
            if (!asked_friends_.insert(id).second) continue;
            requests_.erase(id);
            const auto known = roster_.find(id);
            const std::string subscription = known == roster_.end() ? "" : known->second;
            const bool ask = subscription != "to" && subscription != "both" && subscription != "asked";
            const bool approve = subscription != "from" && subscription != "both";
            if (!ask && !approve) continue;  // nothing to ask: no share of the budget
            if (ask) SendPresence(id, "subscribe");
            if (approve) SendPresence(id, "subscribed");
            if (burst_ > 0)
                --burst_;
            else
                nextAsk_ = now + kFriendEvery;
        }
    }

    void Release() {
        if (conn_) {
            xmpp_conn_t* conn = conn_;
            conn_ = nullptr;
            xmpp_conn_release(conn);
        }
        connected_ = false;
        rosterKnown_ = false;
        roster_.clear();
        asked_friends_.clear();
        toAsk_.assign(friends_.begin(), friends_.end());
        burst_ = kFriendsAtOnce;
        available_.clear();
        asked_.clear();
        answers_.clear();
    }

    static void OnLog(void* userdata, xmpp_log_level_t level, const char* area, const char* msg) {
        auto* self = static_cast<XmppChatClient*>(userdata);
        const std::string text = msg ? msg : "";
        if (text.find("auth failed") != std::string::npos || text.find("Cannot authenticate") != std::string::npos)
            self->authFailed_ = true;
        if (text.find("temporary-auth-failure") != std::string::npos) self->authUnavailable_ = true;
        if (level >= XMPP_LEVEL_ERROR) Log::Info(std::string("chat: ") + (area ? area : "") + ": " + text);
    }

    static void OnConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                             void* userdata) {
        auto* self = static_cast<XmppChatClient*>(userdata);
        if (conn != self->conn_) return;
        if (event == XMPP_CONN_CONNECT) {
            self->connected_ = true;
            xmpp_handler_add(conn, &XmppChatClient::OnMessage, nullptr, "message", nullptr, self);
            xmpp_handler_add(conn, &XmppChatClient::OnPresence, nullptr, "presence", nullptr, self);
            xmpp_id_handler_add(conn, &XmppChatClient::OnRoster, "roster1", self);
            // Ask for the roster, so the server sends the friends' presence.
            xmpp_stanza_t* iq = xmpp_iq_new(self->ctx_, "get", "roster1");
            xmpp_stanza_t* query = xmpp_stanza_new(self->ctx_);
            xmpp_stanza_set_name(query, "query");
            xmpp_stanza_set_ns(query, "jabber:iq:roster");
            xmpp_stanza_add_child(iq, query);
            xmpp_stanza_release(query);
            xmpp_send(conn, iq);
            xmpp_stanza_release(iq);
            self->pending_.push_back([self] { self->listener_.OnConnected(); });
            return;
        }
        if (event == XMPP_CONN_RAW_CONNECT) return;
        const bool wasConnected = self->connected_;
        self->connected_ = false;
        if (self->userDisconnect_) {
            self->userDisconnect_ = false;
            return;
        }
        if (self->authUnavailable_)
            self->cause_ = ChatDisconnectCause::AuthenticationUnavailable;
        else if (self->authFailed_ || (streamError && streamError->type == XMPP_SE_NOT_AUTHORIZED))
            self->cause_ = ChatDisconnectCause::AuthenticationFailed;
        else if (wasConnected)
            self->cause_ = ChatDisconnectCause::ConnectionLost;
        else
            self->cause_ = error ? ChatDisconnectCause::ServerUnreachable : ChatDisconnectCause::ConnectionLost;
        self->pending_.push_back([self] { self->listener_.OnDisconnected(); });
    }

    // What the server holds of each contact: "both", "to", "from", "asked"
    // (a request of ours waits for an answer) or "".
    static int OnRoster(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
        auto* self = static_cast<XmppChatClient*>(userdata);
        xmpp_stanza_t* query = xmpp_stanza_get_child_by_name(stanza, "query");
        for (xmpp_stanza_t* item = query ? xmpp_stanza_get_children(query) : nullptr; item;
             item = xmpp_stanza_get_next(item)) {
            const char* name = xmpp_stanza_get_name(item);
            if (!name || std::string(name) != "item") continue;
            const Jid contact = SplitJid(xmpp_stanza_get_attribute(item, "jid"));
            if (contact.domain != self->domain_ || contact.node.empty()) continue;
            const char* subscription = xmpp_stanza_get_attribute(item, "subscription");
            const char* ask = xmpp_stanza_get_attribute(item, "ask");
            std::string state = subscription ? subscription : "";
            if (state != "to" && state != "both" && ask && std::string(ask) == "subscribe")
                state = state == "from" ? "both" : "asked";
            self->roster_[contact.node] = state;
        }
        self->rosterKnown_ = true;
        return 0;
    }

    static int OnMessage(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
        auto* self = static_cast<XmppChatClient*>(userdata);
        const char* type = xmpp_stanza_get_type(stanza);
        if (type && std::string(type) == "error") return 1;
        const Jid from = SplitJid(xmpp_stanza_get_from(stanza));
        // Only players of this server speak for themselves; a room's
        // occupant name is anybody's to choose.
        if (from.domain != self->domain_ || from.node.empty()) return 1;
        xmpp_stanza_t* body = xmpp_stanza_get_child_by_name(stanza, "body");
        if (!body) return 1;
        char* text = xmpp_stanza_get_text(body);
        if (!text) return 1;
        std::string message = text;
        xmpp_free(self->ctx_, text);
        if (message.size() > kMaxMessage) return 1;
        self->pending_.push_back(
            [self, sender = from.node, message] { self->listener_.OnPrivateMessage(sender, message, ""); });
        return 1;
    }

    static int OnPresence(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
        auto* self = static_cast<XmppChatClient*>(userdata);
        const Jid from = SplitJid(xmpp_stanza_get_from(stanza));
        const char* typeText = xmpp_stanza_get_type(stanza);
        const std::string type = typeText ? typeText : "";
        if (from.domain == "rooms." + self->domain_) {
            self->OnRoomPresence(from, type, stanza);
            return 1;
        }
        if (from.domain != self->domain_ || from.node.empty() || from.node == self->userId_) return 1;
        if (type == "subscribe") {
            // Only players this one has played with see when it is online.
            if (self->friends_.count(from.node))
                self->SendPresence(from.node, "subscribed");
            else
                self->requests_.insert(from.node);
            return 1;
        }
        if (type != "" && type != "unavailable") return 1;
        auto& resources = self->available_[from.node];
        const Presence none{ChatUserStatus::Offline, ""};
        const Presence before = resources.empty() ? none : resources.begin()->second;
        if (type == "unavailable")
            resources.erase(from.resource);
        else
            resources[from.resource] = {StatusOf(stanza), StatusTextOf(stanza)};
        const Presence after = resources.empty() ? none : resources.begin()->second;
        if (after == before && type != "") return 1;
        self->pending_.push_back([self, user = from.node, after, noted = after.second != before.second] {
            self->listener_.OnStatusUpdate(user, after.first, noted, after.second);
        });
        return 1;
    }

    // Collects the room's answers to Subscribe. Once every channel asked for has one, the listener
    // gets a single OnSubscribed with results in the order asked.
    void OnRoomPresence(const Jid& from, const std::string& type, xmpp_stanza_t* stanza) {
        if (from.resource != userId_) return;  // the channel's other members are not friends
        for (std::size_t i = 0; i < asked_.size(); ++i) {
            if (answers_[i] != -1) continue;
            // Room names fold case on the server.
            std::string asked = asked_[i];
            // The cast matters: tolower is undefined for negative values, which a plain char can
            // hold for non-ASCII bytes.
            for (auto& c : asked) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string node = from.node;
            for (auto& c : node) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (asked != node) continue;
            // Joining counts only with the room's muc#user element and no error type, so a refusal
            // such as a nickname conflict gives 0.
            const bool self = xmpp_stanza_get_child_by_ns(stanza, kMucUserNs) != nullptr && type != "error";
            answers_[i] = self ? 1 : 0;
        }
        if (asked_.empty()) return;
        // With three channels and answers 1, 0, -1 nothing is sent yet; the third answer releases
        // them all.
        for (int a : answers_)
            if (a == -1) return;
        // No -1 is left here, which matters because it would convert to true.
        std::vector<bool> results(answers_.begin(), answers_.end());
        auto channels = asked_;
        // Emptied now, so later presence under this player's nickname is not taken for another
        // answer.
        asked_.clear();
        answers_.clear();
        pending_.push_back([this, channels, results] { listener_.OnSubscribed(channels, results); });
    }

    IChatClientListener& listener_;
    xmpp_log_t logger_{};
    xmpp_ctx_t* ctx_ = nullptr;
    xmpp_conn_t* conn_ = nullptr;
    std::string domain_, userId_;
    bool connected_ = false;
    bool authFailed_ = false;
    bool authUnavailable_ = false;
    bool rosterKnown_ = false;
    bool userDisconnect_ = false;
    ChatDisconnectCause cause_ = ChatDisconnectCause::None;
    std::vector<std::string> asked_;
    std::vector<int> answers_;
    std::set<std::string> friends_;
    std::set<std::string> requests_;
    std::map<std::string, std::string> roster_;
    std::set<std::string> asked_friends_;  // asked on this connection
    std::vector<std::string> toAsk_;
    std::size_t burst_ = kFriendsAtOnce;
    std::chrono::steady_clock::time_point nextAsk_{};
    using Presence = std::pair<int, std::string>;  // state and text, of one resource
    std::map<std::string, std::map<std::string, Presence>> available_;
    // Entries capture this client, so they are run only from its own Service.
    std::vector<std::function<void()>> pending_;
};

}  // namespace

// The caller owns the client, and the listener stays the caller's.
std::unique_ptr<ChatClient> MakeXmppChatClient(IChatClientListener& listener) {
    return std::make_unique<XmppChatClient>(listener);
}

}  // namespace engine::chat
