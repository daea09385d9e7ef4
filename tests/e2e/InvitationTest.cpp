// A private match made through an invitation over the chat server: the real
// web service, relay and chat server (Prosody with our module), and headless
// games that invite, accept and play to the end.
#include <stdlib.h>


#include "common/FreePort.h"
#include "common/RunProgram.h"
#include "e2e/OnlineServices.h"

using namespace e2e;

namespace {

// Adds a chat server to the services of the base fixture. The base is set up first, because the
// chat server is given the web service's address and a data path from dir_.
struct Invitation : OnlineServices {
    std::unique_ptr<testing_support::ServerProcess> chat_;
    int chatPort_ = 0;
    void SetUp() override {
        OnlineServices::SetUp();
        // Chosen here rather than by the server, because the games and the message sender need the
        // number too.
        const int port = chatPort_ = testing_support::FreeTcpPort();
        chat_ = std::make_unique<testing_support::ServerProcess>(
            CROSSRACE_CHAT_RUN, std::vector<std::string>{"--port", std::to_string(port), "--web", web_->address(),
                                                         "--data", dir_.File("chat"), "--log", "warn"});
        ASSERT_TRUE(chat_->ready()) << chat_->Output();
        // The games inherit it.
        setenv("CROSSRACE_CHAT", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    }
    // The variable sits in the test process itself, so without this it would reach programs
    // started by later tests.
    void TearDown() override { unsetenv("CROSSRACE_CHAT"); }
};

// Bea has to be online before Ann starts, because Ann's command line needs the id that Bea prints.
TEST_F(Invitation, AnAcceptedInvitationBringsBothIntoThePrivateRoomAndTheyPlayItOut) {
    auto bea = Game({"--mode", "Classic", "--seats", "2", "--name", "Bea", "--seed", "2", "--accept-invitation"});
    ASSERT_TRUE(bea->WaitFor("waiting for an invitation", 20)) << bea->Output();
    const std::string beaId = LineAfter(bea->Output(), "chat online as ");
    ASSERT_FALSE(beaId.empty());

    auto ann = Game({"--mode", "Classic", "--seats", "2", "--stake", "50", "--name", "Ann", "--seed", "1",
                     "--private-create", "--invite", beaId});
    ASSERT_TRUE(ann->WaitFor("invited " + beaId + " to room ", 30)) << ann->Output();
    ASSERT_TRUE(bea->WaitFor("accepted the invitation of Ann", 20)) << bea->Output();
    const std::string code = LineAfter(ann->Output(), "private room code ");
    // Bea's command line names no stake, so a prize of 80 on her side shows that she took it from
    // elsewhere than her own arguments.
    EXPECT_NE(LineAfter(bea->Output(), "accepted the invitation of Ann").find("to room " + code + ", prize 80"),  // 2 x 50 x 0.8
              std::string::npos)
        << bea->Output();

    // A game still running after 150 seconds is killed and gives -2, which fails the check as any
    // other non-zero status does.
    EXPECT_EQ(ann->Wait(150), 0) << ann->Output();
    EXPECT_EQ(bea->Wait(150), 0) << bea->Output();
    EXPECT_EQ(LineAfter(bea->Output(), "in room "), code + " with 2 of 2 players");
    EXPECT_EQ(Ranking(ann->Output()), Ranking(bea->Output()));
    EXPECT_EQ(Ranking(ann->Output()).size(), 2u);
    // Neither ranking nor digests are compared with fixed values: what counts is that both games
    // report the same course and end.
    EXPECT_EQ(Digests(ann->Output()), Digests(bea->Output()));
}

TEST_F(Invitation, AnInvitationWhoseRoomIsGoneSaysSo) {
    auto bea = Game({"--mode", "Classic", "--seats", "2", "--name", "Bea", "--seed", "2", "--accept-invitation"});
    ASSERT_TRUE(bea->WaitFor("waiting for an invitation", 20)) << bea->Output();
    const std::string beaId = LineAfter(bea->Output(), "chat online as ");
    // An invitation to a room nobody has (any more), from a stock XMPP client.
    const auto sent = testing_support::RunProgram(
        "/usr/bin/python3", {CROSSRACE_SEND_CHAT_MESSAGE, web_->address(), "127.0.0.1", std::to_string(chatPort_),
                             "crossrace", beaId, "INVITE_TO_PLAY_PRIVATE;999999;0;Ghost"});
    // Stops here if the sender failed, so that this isn't mistaken for Bea missing the invitation.
    ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
    ASSERT_TRUE(bea->WaitFor("accepted the invitation of Ghost", 20)) << bea->Output();
    // Accepting works even though the room is gone. The failure shows only afterwards, as exit
    // status 1 and a message with the code 999999 from the invitation.
    EXPECT_EQ(bea->Wait(60), 1) << bea->Output();
    EXPECT_NE(bea->Output().find("crossrace: no private room has the code 999999"), std::string::npos)
        << bea->Output();
}

}  // namespace
