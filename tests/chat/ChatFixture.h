#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ServerProcess.h"
#include "common/TempDir.h"
#include "platform/chat/ChatClient.h"

namespace chat_testing {

struct Account {
    std::string playerId;
    std::string token;
    std::string name;
};

// What a chat client told its listener, in order.
struct Recorder : engine::chat::IChatClientListener {
    int connected = 0, disconnected = 0;
    std::vector<bool> subscribed;
    std::vector<std::pair<std::string, std::string>> messages;  // sender, text
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::pair<std::string, std::string>> texts;  // user, the text its presence shows
    void OnDisconnected() override { ++disconnected; }
    void OnConnected() override { ++connected; }
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>& results) override {
        subscribed.insert(subscribed.end(), results.begin(), results.end());
    }
    void OnPrivateMessage(const std::string& sender, const std::string& text, const std::string&) override {
        messages.emplace_back(sender, text);
    }
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& text) override {
        statuses.emplace_back(user, status);
        if (gotMessage) texts.emplace_back(user, text);
    }
};

// The real crossrace-web and the real chat server (Prosody with our module)
// on free loopback ports, each with data of its own in a temporary folder;
// both are stopped whatever happens.
class ChatServices : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void StartChat();
    void StopChat();
    // The web service again on its port and database, as after a restart.
    void StartWeb();
    void StopWeb();
    Account Guest(const std::string& name) const;
    std::string ChatAddress() const { return "127.0.0.1:" + std::to_string(chatPort_); }

    // Calls step until done() holds or the seconds pass (real time).
    static bool Until(const std::function<bool()>& done, const std::function<void()>& step, double seconds = 10);

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ServerProcess> web_;
    std::unique_ptr<testing_support::ServerProcess> chat_;
    int chatPort_ = 0;
    int webPort_ = 0;
};

}  // namespace chat_testing
