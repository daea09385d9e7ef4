#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/chat/ChatClient.h"

namespace testing_support {

// A chat client that talks to no server: it records what it is asked to do,
// and the test plays the service's part through the listener it was made
// with. One Script is shared by every client made from the same factory, so
// reconnects stay visible.
class FakeChatClient final : public engine::chat::ChatClient {
public:
    struct Script {
        std::vector<FakeChatClient*> clients;  // every client made, live or not
        int made = 0;
        std::vector<engine::chat::AuthenticationValues> connects;
        std::vector<std::string> subscribed;
        std::vector<int> statuses;
        std::vector<std::string> statusTexts;  // with each status
        std::vector<std::pair<std::string, std::string>> sent;  // target, text
        std::vector<std::string> friendsAdded;
        bool refuseConnectStart = false;
        FakeChatClient* last() const { return clients.empty() ? nullptr : clients.back(); }
    };

    FakeChatClient(engine::chat::IChatClientListener& listener, std::shared_ptr<Script> script)
        : listener_(listener), script_(std::move(script)) {
        script_->clients.push_back(this);
        ++script_->made;
    }
    ~FakeChatClient() override {
        for (auto& c : script_->clients)
            if (c == this) c = nullptr;
    }

    bool Connect(const std::string&, const engine::chat::AuthenticationValues& auth) override {
        script_->connects.push_back(auth);
        return !script_->refuseConnectStart;
    }
    void Service() override { ++pumps; }
    void Disconnect() override { connected_ = false; }
    bool CanChat() const override { return connected_; }
    engine::chat::ChatDisconnectCause DisconnectedCause() const override { return cause_; }
    bool Subscribe(const std::vector<std::string>& channels) override {
        for (auto& c : channels) script_->subscribed.push_back(c);
        return connected_;
    }
    bool SetOnlineStatus(int status, const std::string& message) override {
        script_->statuses.push_back(status);
        script_->statusTexts.push_back(message);
        return connected_;
    }
    bool SendPrivateMessage(const std::string& target, const std::string& message) override {
        script_->sent.emplace_back(target, message);
        return connected_;
    }
    bool AddFriends(const std::vector<std::string>& ids) override {
        for (auto& id : ids) script_->friendsAdded.push_back(id);
        return connected_;
    }

    // The service's side.
    void ServerConnects() {
        connected_ = true;
        listener_.OnConnected();
    }
    void ServerSubscribes() { listener_.OnSubscribed({"invitationChannel"}, {true}); }
    void ServerDrops(engine::chat::ChatDisconnectCause cause) {
        connected_ = false;
        cause_ = cause;
        listener_.OnDisconnected();
    }
    void Deliver(const std::string& sender, const std::string& text) { listener_.OnPrivateMessage(sender, text, ""); }
    void Status(const std::string& user, int status, const std::string& text = "") {
        listener_.OnStatusUpdate(user, status, !text.empty(), text);
    }

    int pumps = 0;

private:
    engine::chat::IChatClientListener& listener_;
    std::shared_ptr<Script> script_;
    bool connected_ = false;
    engine::chat::ChatDisconnectCause cause_ = engine::chat::ChatDisconnectCause::None;
};

}  // namespace testing_support
