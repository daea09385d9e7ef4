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

// The chat servers the game may meet: one Prosody, or ejabberd nodes.
enum class Backend { Prosody, Ejabberd };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// The real crossrace-web and the real chat server (Prosody with our modules,
// or an ejabberd node with our sign-in program and module) on free loopback
// ports, each with data of its own in a temporary folder; all are stopped
// whatever happens.
class ChatServices : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override;
    void TearDown() override;

    void StartChat();
    void StopChat();
    // Another ejabberd node that joins the first one's cluster.
    void StartSecondNode();
    std::string SecondAddress() const { return "127.0.0.1:" + std::to_string(secondPort_); }
    bool ejabberd() const { return GetParam() == Backend::Ejabberd; }
    // The web service again on its port and database, as after a restart.
    void StartWeb();
    void StopWeb();
    Account Guest(const std::string& name) const;
    std::string Ticket(const Account& who) const;  ///< a fresh identity ticket from crossrace-web
    std::string ChatAddress() const { return "127.0.0.1:" + std::to_string(chatPort_); }
    std::string serviceKeyFile() const { return dir_.File("service.key"); }  ///< shared by the web and Prosody

    // Calls step until done() holds or the seconds pass (real time).
    static bool Until(const std::function<bool()>& done, const std::function<void()>& step, double seconds = 10);

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ServerProcess> web_;
    std::unique_ptr<testing_support::ServerProcess> chat_;
    std::unique_ptr<testing_support::ServerProcess> second_;
    int chatPort_ = 0, distPort_ = 0;
    int secondPort_ = 0;
    std::vector<std::string> chatArgs_;  ///< more options of the ejabberd node
    int webPort_ = 0;
};

}  // namespace chat_testing
