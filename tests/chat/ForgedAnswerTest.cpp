// Prosody takes crossrace-web's word on a token only with a proof made under
// the service key for the nonce it just sent: whatever else answers on the
// web port cannot vouch for anybody.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

#include "chat/ChatFixture.h"
#include "chat/RawXmpp.h"

using namespace chat_testing;

namespace {

using ForgedAnswer = ChatServices;

struct Reply {
    std::string body, proof;  ///< proof empty: no proof header
};

// Stands on the web port after crossrace-web is stopped and says yes to
// every token check with the same reply.
class StandIn {
  public:
    StandIn(int port, Reply reply) : reply_(std::move(reply)) {
        server_.Get("/api/auth/check", [this](const httplib::Request& req, httplib::Response& res) {
            nonces_.push_back(req.get_header_value("X-Crossrace-Nonce"));
            if (!reply_.proof.empty()) res.set_header("X-Crossrace-Proof", reply_.proof);
            res.set_content(reply_.body, "application/json");
        });
        bound_ = server_.bind_to_port("127.0.0.1", port);
        if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StandIn() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    bool bound() const { return bound_; }
    std::vector<std::string> nonces_;  ///< read after the sign-in has its answer

  private:
    Reply reply_;
    httplib::Server server_;
    std::thread thread_;
    bool bound_ = false;
};

TEST_P(ForgedAnswer, AnAnswerWithoutCrossraceWebsProofForThisNonceSignsNobodyIn) {
    const auto ann = Guest("Ann");
    // What crossrace-web itself said about Ann's token, for a nonce of our own.
    httplib::Client web(web_->address());
    auto real = web.Get("/api/auth/check",
                        {{"Authorization", "Bearer " + ann.token}, {"X-Crossrace-Nonce", std::string(32, '7')}});
    ASSERT_TRUE(real && real->status == 200);
    const std::string proof = real->get_header_value("X-Crossrace-Proof");
    ASSERT_EQ(proof.size(), 64u);
    {  // With crossrace-web itself the sign-in works.
        RawXmpp raw(chatPort_);
        ASSERT_TRUE(raw.SignIn(ann.playerId, ann.token)) << raw.received() << chat_->Output();
    }
    StopWeb();

    struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        {"no proof", {real->body, ""}},
        {"a wrong proof", {real->body, std::string(64, 'a')}},
        {"crossrace-web's proof for another nonce", {real->body, proof}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn standIn(webPort_, c.reply);
        ASSERT_TRUE(standIn.bound());
        RawXmpp raw(chatPort_);
        EXPECT_FALSE(raw.SignIn(ann.playerId, ann.token));
        // Refused outright: a forged answer is not worth trying again.
        EXPECT_NE(raw.received().find("not-authorized"), std::string::npos) << raw.received();
        EXPECT_EQ(raw.received().find("temporary-auth-failure"), std::string::npos) << raw.received();
        ASSERT_EQ(standIn.nonces_.size(), 1u);
        EXPECT_EQ(standIn.nonces_[0].size(), 32u);
        EXPECT_NE(standIn.nonces_[0], std::string(32, '7'));
    }
    const std::string out = chat_->Output();
    EXPECT_NE(out.find("forged"), std::string::npos) << out;
    std::ifstream keyFile(serviceKeyFile());
    std::string key;
    std::getline(keyFile, key);
    EXPECT_EQ(out.find(key), std::string::npos) << "the service key was logged";
}

TEST_P(ForgedAnswer, WithoutAUsableServiceKeyTheChatServerDoesNotStart) {
    StopChat();
    std::ofstream(dir_.File("short.key")) << "too-short\n";
    for (const std::string& key : {dir_.File("missing.key"), dir_.File("short.key")}) {
        SCOPED_TRACE(key);
        testing_support::ServerProcess chat(CROSSRACE_CHAT_RUN,
                                            {"--port", std::to_string(chatPort_), "--web", web_->address(),
                                             "--service-key-file", key, "--data", dir_.File("chat-nokey")});
        EXPECT_FALSE(chat.ready());
        EXPECT_NE(chat.Stop(SIGTERM), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ForgedAnswer, ::testing::Values(Backend::Prosody), BackendName);

}  // namespace
