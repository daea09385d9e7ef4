// A private match made through an invitation over the chat server: the real
// web service, relay and chat server (Prosody with our module), and headless
// games that invite, accept and play to the end.
#include <httplib.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "common/FreePort.h"
#include "common/RunProgram.h"
#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {

struct Invitation : OnlineServices {
    std::unique_ptr<testing_support::ServerProcess> chat_;
    int chatPort_ = 0;
    void SetUp() override {
        OnlineServices::SetUp();
        const int port = chatPort_ = testing_support::FreeTcpPort();
        chat_ = std::make_unique<testing_support::ServerProcess>(
            CROSSRACE_CHAT_RUN, std::vector<std::string>{"--port", std::to_string(port), "--web", web_->address(),
                                                         "--service-key-file", serviceKeyFile_, "--data", dir_.File("chat"), "--log", "warn"});
        ASSERT_TRUE(chat_->ready()) << chat_->Output();
        // The games inherit it.
        setenv("CROSSRACE_CHAT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    }
    void TearDown() override { unsetenv("CROSSRACE_CHAT"); }

    struct Guest {
        std::string playerId, token;
    };
    Guest MakeGuest(const std::string& name) {
        httplib::Client web(web_->address());
        auto reply = web.Post("/api/accounts/guest", httplib::Params{{"name", name}});
        EXPECT_TRUE(reply && reply->status == 200);
        if (!reply || reply->status != 200) return {};
        const auto data = nlohmann::json::parse(reply->body)["data"];
        return {data["player_id"], data["token"]};
    }
};

TEST_F(Invitation, AnAcceptedInvitationBringsBothIntoThePrivateRoomAndTheyPlayItOut) {
    const auto annAccount = MakeGuest("Ann");
    // Invitations come from friends only.
    auto bea = Game({"--mode", "Classic", "--seats", "2", "--name", "Bea", "--seed", "2", "--accept-invitation",
                     "--friend", annAccount.playerId + "=Ann"});
    ASSERT_TRUE(bea->WaitFor("waiting for an invitation", 20)) << bea->Output();
    const std::string beaId = LineAfter(bea->Output(), "chat online as ");
    ASSERT_FALSE(beaId.empty());

    auto ann = Game({"--mode", "Classic", "--seats", "2", "--stake", "50", "--token", annAccount.token, "--seed", "1",
                     "--private-create", "--invite", beaId});
    ASSERT_TRUE(ann->WaitFor("invited " + beaId + " to room ", 30)) << ann->Output();
    ASSERT_TRUE(bea->WaitFor("accepted the invitation of Ann", 20)) << bea->Output();
    const std::string code = LineAfter(ann->Output(), "private room code ");
    EXPECT_NE(LineAfter(bea->Output(), "accepted the invitation of Ann")
                  .find("to room " + code + ", prize 80"),  // 2 x 50 x 0.8
              std::string::npos)
        << bea->Output();

    EXPECT_EQ(ann->Wait(150), 0) << ann->Output();
    EXPECT_EQ(bea->Wait(150), 0) << bea->Output();
    EXPECT_EQ(LineAfter(bea->Output(), "in room "), code + " with 2 of 2 players");
    EXPECT_EQ(Ranking(ann->Output()), Ranking(bea->Output()));
    EXPECT_EQ(Ranking(ann->Output()).size(), 2u);
    EXPECT_EQ(Digests(ann->Output()), Digests(bea->Output()));
}

TEST_F(Invitation, AnInvitationWhoseRoomIsGoneSaysSo) {
    const auto ghost = MakeGuest("Ghost");
    auto bea = Game({"--mode", "Classic", "--seats", "2", "--name", "Bea", "--seed", "2", "--accept-invitation",
                     "--friend", ghost.playerId + "=Ghost"});
    ASSERT_TRUE(bea->WaitFor("waiting for an invitation", 20)) << bea->Output();
    const std::string beaId = LineAfter(bea->Output(), "chat online as ");
    // From a stock XMPP client: first a stranger's invitation, which is not
    // taken, then a friend's to a room nobody has (any more).
    auto send = [&](const std::string& text, std::vector<std::string> account) {
        std::vector<std::string> args{CROSSRACE_SEND_CHAT_MESSAGE,
                                      web_->address(),
                                      "127.0.0.1",
                                      std::to_string(chatPort_),
                                      "crossrace",
                                      beaId,
                                      text};
        args.insert(args.end(), account.begin(), account.end());
        return testing_support::RunProgram("/usr/bin/python3", args);
    };
    const auto stranger = send("INVITE_TO_PLAY_PRIVATE;888888;0;Ghost", {});
    ASSERT_EQ(stranger.status, 0) << stranger.out << stranger.err;
    const auto sent = send("INVITE_TO_PLAY_PRIVATE;999999;0;Anybody", {ghost.playerId, ghost.token});
    ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
    ASSERT_TRUE(bea->WaitFor("accepted the invitation of Ghost (" + ghost.playerId + ") to room 999999", 20))
        << bea->Output();
    EXPECT_EQ(bea->Wait(60), 1) << bea->Output();
    EXPECT_NE(bea->Output().find("crossrace: no private room has the code 999999"), std::string::npos) << bea->Output();
}

}  // namespace
