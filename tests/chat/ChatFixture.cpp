#include "chat/ChatFixture.h"

#include "common/FreePort.h"

#include <httplib.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace chat_testing {

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Prosody ? "Prosody" : "Ejabberd";
}

namespace {

std::vector<std::string> EjabberdArgs(const std::string& node, int port, int dist, const std::string& web,
                                      const std::string& data, const std::string& cookie) {
    return {"--node",      node,
            "--port",      std::to_string(port),
            "--dist-port", std::to_string(dist),
            "--web",       web,
            "--data",      data,
            "--cookie",    cookie,
            "--log",       "error",
            "--chatauth",  CROSSRACE_CHATAUTH_PROGRAM};
}

}  // namespace

void ChatServices::SetUp() {
    std::ofstream(serviceKeyFile()) << "chat-test-service-key-shared-by-web-and-chat\n";
    webPort_ = testing_support::FreeTcpPort();
    StartWeb();
    chatPort_ = testing_support::FreeTcpPort();
    distPort_ = testing_support::FreeTcpPort();
    {
        std::random_device random;
        std::ofstream cookie(dir_.File("cookie"));
        for (int i = 0; i < 4; ++i) cookie << std::hex << random();
    }
    StartChat();
    setenv("CROSSRACE_CHAT", ChatAddress().c_str(), 1);
    // The game signs in to ejabberd with a ticket, to Prosody with its token.
    if (ejabberd()) setenv("CROSSRACE_CHAT_TICKETS", "1", 1);
}

void ChatServices::TearDown() {
    second_.reset();
    chat_.reset();
    web_.reset();
    unsetenv("CROSSRACE_CHAT");
    unsetenv("CROSSRACE_CHAT_TICKETS");
}

void ChatServices::StartWeb() {
    web_ = std::make_unique<testing_support::ServerProcess>(
        CROSSRACE_WEB_PROGRAM,
        std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(webPort_), "--db", dir_.File("web.db"),
                                 "--service-key-file", serviceKeyFile()});
    ASSERT_TRUE(web_->ready()) << web_->Output();
}

void ChatServices::StopWeb() {
    if (web_) web_->Stop(SIGTERM);
}

void ChatServices::StartChat() {
    const std::string web = "http://127.0.0.1:" + std::to_string(webPort_);
    if (ejabberd()) {
        auto args = EjabberdArgs("chat1", chatPort_, distPort_, web, dir_.File("chat"), dir_.File("cookie"));
        args.insert(args.end(), chatArgs_.begin(), chatArgs_.end());
        chat_ = std::make_unique<testing_support::ServerProcess>(CROSSRACE_EJABBERD_RUN, args);
    } else
        chat_ = std::make_unique<testing_support::ServerProcess>(
            CROSSRACE_CHAT_RUN, std::vector<std::string>{"--port", std::to_string(chatPort_), "--web", web, "--service-key-file",
                                                         serviceKeyFile(), "--data", dir_.File("chat"), "--log",
                                                         "warn"});
    ASSERT_TRUE(chat_->ready()) << chat_->Output();
}

void ChatServices::StartSecondNode() {
    ASSERT_TRUE(ejabberd());
    secondPort_ = testing_support::FreeTcpPort();
    auto args = EjabberdArgs("chat2", secondPort_, testing_support::FreeTcpPort(),
                             "http://127.0.0.1:" + std::to_string(webPort_), dir_.File("chat2"), dir_.File("cookie"));
    args.insert(args.end(), {"--join", "chat1@127.0.0.1:" + std::to_string(distPort_)});
    second_ = std::make_unique<testing_support::ServerProcess>(CROSSRACE_EJABBERD_RUN, args);
    ASSERT_TRUE(second_->ready()) << second_->Output();
}

// Leaves the port and the data folder alone, so StartChat can bring the server back.
void ChatServices::StopChat() {
    if (chat_) chat_->Stop(SIGTERM);
    chat_.reset();
}

Account ChatServices::Guest(const std::string& name) const {
    httplib::Client client(web_->address());
    auto reply = client.Post("/api/accounts/guest", "name=" + name, "application/x-www-form-urlencoded");
    // EXPECT is used because ASSERT can't return a value; a failed request yields an empty
    // Account.
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply || reply->status != 200) return {};
    const auto data = nlohmann::json::parse(reply->body).at("data");
    return {data.at("player_id"), data.at("token"), data.at("name")};
}

std::string ChatServices::Ticket(const Account& who) const {
    httplib::Client client(web_->address());
    auto reply = client.Post("/api/auth/ticket", {{"Authorization", "Bearer " + who.token}}, "", "text/plain");
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply || reply->status != 200) return {};
    return nlohmann::json::parse(reply->body).at("data").at("ticket");
}

bool ChatServices::Until(const std::function<bool()>& done, const std::function<void()>& step, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done is tested before the clock, so a condition met by the last step still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace chat_testing
