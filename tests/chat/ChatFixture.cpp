#include "chat/ChatFixture.h"

#include "common/FreePort.h"

#include <httplib.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <thread>

namespace chat_testing {

void ChatServices::SetUp() {
    webPort_ = testing_support::FreeTcpPort();
    StartWeb();
    chatPort_ = testing_support::FreeTcpPort();
    StartChat();
    setenv("CROSSRACE_CHAT", ChatAddress().c_str(), 1);
}

void ChatServices::TearDown() {
    chat_.reset();
    web_.reset();
    unsetenv("CROSSRACE_CHAT");
}

void ChatServices::StartWeb() {
    web_ = std::make_unique<testing_support::ServerProcess>(
        CROSSRACE_WEB_PROGRAM,
        std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(webPort_), "--db", dir_.File("web.db")});
    ASSERT_TRUE(web_->ready()) << web_->Output();
}

void ChatServices::StopWeb() {
    if (web_) web_->Stop(SIGTERM);
}

void ChatServices::StartChat() {
    chat_ = std::make_unique<testing_support::ServerProcess>(
        CROSSRACE_CHAT_RUN, std::vector<std::string>{"--port", std::to_string(chatPort_), "--web",
                                                     "http://127.0.0.1:" + std::to_string(webPort_), "--data",
                                                     dir_.File("chat"), "--log", "warn"});
    ASSERT_TRUE(chat_->ready()) << chat_->Output();
}

void ChatServices::StopChat() {
    if (chat_) chat_->Stop(SIGTERM);
    chat_.reset();
}

Account ChatServices::Guest(const std::string& name) const {
    httplib::Client client(web_->address());
    auto reply = client.Post("/api/accounts/guest", "name=" + name, "application/x-www-form-urlencoded");
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply || reply->status != 200) return {};
    const auto data = nlohmann::json::parse(reply->body).at("data");
    return {data.at("player_id"), data.at("token"), data.at("name")};
}

bool ChatServices::Until(const std::function<bool()>& done, const std::function<void()>& step, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace chat_testing
