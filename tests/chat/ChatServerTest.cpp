#include <gtest/gtest.h>

#include <optional>

#include <future>

#include "chat/ChatFixture.h"
#include "common/LogCapture.h"
#include "common/RunProgram.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "state/GameManager.h"

using namespace chat_testing;
using engine::chat::ChatDisconnectCause;
using engine::chat::MakeXmppChatClient;

namespace {

// events must stay declared before chat, because chat's initializer passes it as the listener and
// members are built in declaration order.
struct Client {
    Recorder events;
    std::unique_ptr<engine::chat::ChatClient> chat = MakeXmppChatClient(events);
};

using ChatServer = ChatServices;

int LastStatus(const Recorder& r, const std::string& who) {
    int status = -1;
    for (auto& [user, s] : r.statuses)
        if (user == who) status = s;
    return status;
}

TEST_P(ChatServer, APlayerSignsInWithTheWebTokenAndJoinsTheInvitationChannel) {
    const auto ann = Guest("Ann");
    Client c;
    ASSERT_TRUE(c.chat->Connect(ChatAddress(), {ann.playerId, ann.token}));
    ASSERT_TRUE(Until([&] { return c.events.connected > 0 || c.events.disconnected > 0; }, [&] { c.chat->Service(); }));
    ASSERT_EQ(c.events.connected, 1) << chat_->Output();
    EXPECT_TRUE(c.chat->Subscribe({"invitationChannel"}));
    ASSERT_TRUE(Until([&] { return !c.events.subscribed.empty(); }, [&] { c.chat->Service(); }));
    EXPECT_EQ(c.events.subscribed, std::vector<bool>{true});
}

TEST_P(ChatServer, LoginsTheWebServiceDoesNotVouchForAreRefused) {
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    struct Case {
        const char* what;
        std::string user, token;
    } cases[] = {
        {"another player's token", bob.playerId, ann.token},
        {"a made-up token", ann.playerId, std::string(64, 'a')},
        {"a token that would break the header", ann.playerId, ann.token + "\r\nX-Evil: 1"},
        {"a user name that is no player id", "Ann", ann.token},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client client;
        ASSERT_TRUE(client.chat->Connect(ChatAddress(), {c.user, c.token}));
        ASSERT_TRUE(Until([&] { return client.events.connected + client.events.disconnected > 0; },
                          [&] { client.chat->Service(); }));
        EXPECT_EQ(client.events.connected, 0);
        EXPECT_EQ(client.chat->DisconnectedCause(), ChatDisconnectCause::AuthenticationFailed);
    }
}

// A ticket is checked with crossrace-web's public key, fetched when the chat
// server starts, so it signs in while the web service is down; it names one
// player only.
using TicketSignIn = ChatServices;

TEST_P(TicketSignIn, ATicketSignsInItsOwnPlayerWithoutTheWebService) {
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    const std::string annTicket = Ticket(ann), bobTicket = Ticket(bob);
    StopWeb();
    struct Case {
        const char* what;
        std::string user, ticket;
        bool in;
    } cases[] = {
        {"own ticket", ann.playerId, annTicket, true},
        {"another player's ticket", ann.playerId, bobTicket, false},
        {"a ticket cut short", bob.playerId, bobTicket.substr(0, bobTicket.size() - 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client client;
        ASSERT_TRUE(client.chat->Connect(ChatAddress(), {c.user, c.ticket}));
        ASSERT_TRUE(Until([&] { return client.events.connected + client.events.disconnected > 0; },
                          [&] { client.chat->Service(); }));
        EXPECT_EQ(client.events.connected, c.in ? 1 : 0);
    }
}

TEST_P(ChatServer, FriendsSeeEachOtherComeOnlineAndGo) {
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    Client a, b;
    ASSERT_TRUE(a.chat->Connect(ChatAddress(), {ann.playerId, ann.token}));
    ASSERT_TRUE(b.chat->Connect(ChatAddress(), {bob.playerId, bob.token}));
    auto pump = [&] {
        a.chat->Service();
        b.chat->Service();
    };
    ASSERT_TRUE(Until([&] { return a.chat->CanChat() && b.chat->CanChat(); }, pump));
    a.chat->AddFriends({bob.playerId});
    b.chat->AddFriends({ann.playerId});
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    b.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    auto last = [](const Recorder& r, const std::string& who) {
        int status = -1;
        for (auto& [user, s] : r.statuses)
            if (user == who) status = s;
        return status;
    };
    ASSERT_TRUE(Until([&] { return last(a.events, bob.playerId) == 2 && last(b.events, ann.playerId) == 2; }, pump))
        << chat_->Output();
    b.chat->Disconnect();
    ASSERT_TRUE(Until([&] { return last(a.events, bob.playerId) == 0; }, pump));
}

// The text a presence shows (the game offers its match to watch by it) goes
// to friends only, and its withdrawal too.
TEST_P(ChatServer, APresenceTextReachesFriendsOnly) {
    const auto ann = Guest("Ann"), bob = Guest("Bob"), cyd = Guest("Cyd");
    Client a, b, c;
    ASSERT_TRUE(a.chat->Connect(ChatAddress(), {ann.playerId, ann.token}));
    ASSERT_TRUE(b.chat->Connect(ChatAddress(), {bob.playerId, bob.token}));
    ASSERT_TRUE(c.chat->Connect(ChatAddress(), {cyd.playerId, cyd.token}));
    auto pump = [&] {
        for (Client* x : {&a, &b, &c}) x->chat->Service();
    };
    ASSERT_TRUE(Until([&] { return a.chat->CanChat() && b.chat->CanChat() && c.chat->CanChat(); }, pump));
    a.chat->AddFriends({bob.playerId});
    b.chat->AddFriends({ann.playerId});
    c.chat->AddFriends({ann.playerId});  // one-sided: Ann never took Cyd
    for (Client* x : {&a, &b, &c}) x->chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    auto text = [](const Recorder& r, const std::string& who) -> std::optional<std::string> {
        std::optional<std::string> last;
        for (auto& [user, t] : r.texts)
            if (user == who) last = t;
        return last;
    };
    const std::string offer = "watch:0123456789abcdef0123456789abcdef";
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online, offer);
    ASSERT_TRUE(Until([&] { return text(b.events, ann.playerId) == offer; }, pump)) << chat_->Output();
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    ASSERT_TRUE(Until([&] { return text(b.events, ann.playerId) == std::string(); }, pump));
    EXPECT_FALSE(text(c.events, ann.playerId));
}

// The game's own component on the receiving side: an invitation sent by one
// player reaches the other's ChatManager.
struct GameSide : ChatServices {
    testing_support::LogCapture log;
    engine::Engine engine;
    crossrace::ChatManager* manager = nullptr;
    void SetUp() override {
        ChatServices::SetUp();
        engine::Preferences::OpenInMemory();
        engine::Random::InitState(3);
        crossrace::GameManager::Instance().adminurl = web_->address();  // where the game asks for tickets
        manager = engine.CreateObject("ChatManager")->AddComponent<crossrace::ChatManager>();
    }
    void SignIn(const Account& who) {
        auto& gm = crossrace::GameManager::Instance();
        gm.SetMyPlayFabId(who.playerId);
        gm.MyName = who.name;
        gm.SetNetworkAuthenticationToken(who.token);
    }
    // Frames of the virtual clock kept in step with real time.
    void Frame() { engine.Step(0.005); }
};

TEST_P(GameSide, AnInvitationFromOnePlayerReachesTheOther) {
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    crossrace::FriendList::Add({ann.playerId}, bob.playerId);
    crossrace::FriendList::SetName(ann.playerId, "Ann");
    SignIn(bob);
    ASSERT_TRUE(Until([&] { return manager->IsOnline(); }, [&] { Frame(); })) << chat_->Output();

    Client a;
    ASSERT_TRUE(a.chat->Connect(ChatAddress(), {ann.playerId, ann.token}));
    // Bob's frames go on meanwhile. Ann invites him once she sees him online,
    // as the game does: a message to a player not yet online goes nowhere.
    ASSERT_TRUE(Until([&] { return a.chat->CanChat(); },
                      [&] {
                          a.chat->Service();
                          Frame();
                      }));
    a.chat->AddFriends({bob.playerId});
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    ASSERT_TRUE(Until([&] { return LastStatus(a.events, bob.playerId) == 2; },
                      [&] {
                          a.chat->Service();
                          Frame();
                      }));
    a.chat->SendPrivateMessage(bob.playerId, crossrace::InvitationMessage::Format("042137", 250, "Ann"));
    ASSERT_TRUE(Until([&] { return manager->PendingInvitation().has_value(); },
                      [&] {
                          a.chat->Service();
                          Frame();
                      }))
        << [&] {
               std::string text;
               for (const auto& [level, line] : log.lines()) text += line + "\n";
               return text + chat_->Output();
           }();
    EXPECT_EQ(manager->PendingInvitation()->senderId, ann.playerId);
    EXPECT_EQ(manager->PendingInvitation()->roomCode, "042137");
    EXPECT_EQ(crossrace::GameManager::Instance().PayoutCoins, 250);
}

TEST_P(GameSide, AfterTheServerReturnsThePlayerIsOnlineAgainWithBackOff) {
    const auto bob = Guest("Bob");
    SignIn(bob);
    ASSERT_TRUE(Until([&] { return manager->IsOnline(); }, [&] { Frame(); }));
    StopChat();
    ASSERT_TRUE(Until([&] { return !manager->IsOnline(); }, [&] { Frame(); }));
    // A few failed attempts while the server is away, each waiting longer.
    std::vector<double> delays;
    Until([&] { return delays.size() >= 3; },
          [&] {
              Frame();
              const double d = manager->RetryDelay();
              if (d > 0 && (delays.empty() || d != delays.back())) delays.push_back(d);
          },
          15);
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_LT(delays[0], delays[1]);
    EXPECT_LT(delays[1], delays[2]);
    StartChat();
    EXPECT_TRUE(Until([&] { return manager->IsOnline(); }, [&] { Frame(); }, 20)) << chat_->Output();
    EXPECT_GE(log.Count("Chat disconnected - Reconnect"), 3);
}

// Prosody says the token could not be checked; with ejabberd the game could
// not get its ticket. Either way it tries again.
using GameSideTryAgain = GameSide;

TEST_P(GameSideTryAgain, ALoginTheWebServiceCouldNotCheckIsTriedAgainAndSignsInOnceItIsBack) {
    const auto bob = Guest("Bob");
    StopWeb();
    SignIn(bob);
    ASSERT_TRUE(Until([&] { return log.Count("Chat login could not be checked - trying again later") >= 2; },
                      [&] { Frame(); }, 20))
        << chat_->Output();
    EXPECT_FALSE(manager->LoginRefused());
    StartWeb();
    EXPECT_TRUE(Until([&] { return manager->IsOnline(); }, [&] { Frame(); }, 30)) << chat_->Output();
}

TEST_P(ChatServer, AStockXmppClientExchangesMessagesWithOurs) {
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    Client b;
    ASSERT_TRUE(b.chat->Connect(ChatAddress(), {bob.playerId, bob.token}));
    ASSERT_TRUE(Until([&] { return b.chat->CanChat(); }, [&] { b.chat->Service(); }));
    // Messages reach a player who is online.
    b.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    auto stock = std::async(std::launch::async, [&] {
        return testing_support::RunProgram("/usr/bin/python3",
                                           {CROSSRACE_STOCK_CLIENT, ann.playerId + "@crossrace", ann.token, "127.0.0.1",
                                            std::to_string(chatPort_), bob.playerId + "@crossrace"});
    });
    ASSERT_TRUE(Until([&] { return !b.events.messages.empty(); }, [&] { b.chat->Service(); }, 20));
    EXPECT_EQ(b.events.messages[0], (std::pair<std::string, std::string>{ann.playerId, "ping"}));
    b.chat->SendPrivateMessage(ann.playerId, "pong");
    Until([&] { return stock.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
          [&] { b.chat->Service(); }, 25);
    const auto result = stock.get();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "exchanged\n");
}

// Two ejabberd nodes of one cluster: a player on each sees the other online,
// an invitation crosses, and a node that dies leaves the other's players
// chatting and signing in.
using Cluster = GameSide;

TEST_P(Cluster, APlayerOnEachNodeSeesTheOtherOnlineAndAnInvitationCrosses) {
    StartSecondNode();
    const auto ann = Guest("Ann");
    const auto bob = Guest("Bob");
    crossrace::FriendList::Add({ann.playerId}, bob.playerId);
    crossrace::FriendList::SetName(ann.playerId, "Ann");
    setenv("CROSSRACE_CHAT", SecondAddress().c_str(), 1);
    SignIn(bob);
    Client a;
    ASSERT_TRUE(a.chat->Connect(ChatAddress(), {ann.playerId, ann.token}));
    auto pump = [&] {
        a.chat->Service();
        Frame();
    };
    ASSERT_TRUE(Until([&] { return a.chat->CanChat() && manager->IsOnline(); }, pump)) << second_->Output();
    a.chat->AddFriends({bob.playerId});
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    ASSERT_TRUE(Until([&] { return LastStatus(a.events, bob.playerId) == 2; }, pump)) << chat_->Output();

    a.chat->SendPrivateMessage(bob.playerId, crossrace::InvitationMessage::Format("042137", 250, "Ann"));
    ASSERT_TRUE(Until([&] { return manager->PendingInvitation().has_value(); }, pump));
    EXPECT_EQ(manager->PendingInvitation()->senderId, ann.playerId);
    EXPECT_EQ(manager->PendingInvitation()->roomCode, "042137");
}

TEST_P(Cluster, AKilledNodeLeavesTheOthersPlayersChatting) {
    StartSecondNode();
    const auto ann = Guest("Ann"), bob = Guest("Bob"), cid = Guest("Cid"), dee = Guest("Dee");
    // The channel's own process may live on either node: everybody is in it.
    Client a, b, c;
    ASSERT_TRUE(a.chat->Connect(SecondAddress(), {ann.playerId, ann.token}));
    ASSERT_TRUE(b.chat->Connect(SecondAddress(), {bob.playerId, bob.token}));
    ASSERT_TRUE(c.chat->Connect(ChatAddress(), {cid.playerId, cid.token}));
    auto pump = [&] {
        a.chat->Service();
        b.chat->Service();
        c.chat->Service();
    };
    ASSERT_TRUE(Until([&] { return a.chat->CanChat() && b.chat->CanChat() && c.chat->CanChat(); }, pump));
    for (auto* client : {&a, &b, &c}) client->chat->Subscribe({"invitationChannel"});
    ASSERT_TRUE(
        Until([&] { return a.events.subscribed.size() + b.events.subscribed.size() + c.events.subscribed.size() == 3; },
              pump));
    a.chat->AddFriends({bob.playerId});
    b.chat->AddFriends({ann.playerId});
    a.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    b.chat->SetOnlineStatus(engine::chat::ChatUserStatus::Online);
    ASSERT_TRUE(Until([&] { return LastStatus(a.events, bob.playerId) == 2; }, pump));

    chat_->Stop(SIGKILL);
    ASSERT_TRUE(Until([&] { return c.events.disconnected > 0; }, pump));
    a.chat->SendPrivateMessage(bob.playerId, "still here");
    ASSERT_TRUE(Until([&] { return !b.events.messages.empty(); }, pump)) << second_->Output();
    EXPECT_EQ(b.events.messages[0], (std::pair<std::string, std::string>{ann.playerId, "still here"}));
    EXPECT_EQ(LastStatus(a.events, bob.playerId), 2);

    // A newcomer signs in on the node left and joins the channel.
    Client d;
    ASSERT_TRUE(d.chat->Connect(SecondAddress(), {dee.playerId, dee.token}));
    ASSERT_TRUE(Until([&] { return d.chat->CanChat(); }, [&] { d.chat->Service(); }));
    d.chat->Subscribe({"invitationChannel"});
    ASSERT_TRUE(Until([&] { return !d.events.subscribed.empty(); }, [&] { d.chat->Service(); })) << second_->Output();
    EXPECT_EQ(d.events.subscribed, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Backends, TicketSignIn, ::testing::Values(Backend::Ejabberd), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, Cluster, ::testing::Values(Backend::Ejabberd), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, ChatServer, ::testing::Values(Backend::Prosody, Backend::Ejabberd), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, GameSide, ::testing::Values(Backend::Prosody, Backend::Ejabberd), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, GameSideTryAgain, ::testing::Values(Backend::Prosody, Backend::Ejabberd),
                         BackendName);

}  // namespace
