#include <gtest/gtest.h>

#include "common/FakeChatClient.h"
#include "common/LogCapture.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/prefs/Preferences.h"
#include "state/GameManager.h"

using namespace crossrace;
using engine::chat::ChatDisconnectCause;
using testing_support::FakeChatClient;

namespace {

// Ids in a form the friend list accepts; "_Bot17" and "1" are turned away further down.
constexpr const char* kMe = "p100000000000001";
constexpr const char* kFriend = "p200000000000002";

struct Chat : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    std::shared_ptr<FakeChatClient::Script> script = std::make_shared<FakeChatClient::Script>();
    ChatManager* chat = nullptr;

    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Random::InitState(7);
        // Set before the component is added, so the manager cannot reach for another client first.
        // The lambda holds its own share of the script.
        ChatManager::MakeClient = [s = script](engine::chat::IChatClientListener& l) {
            return std::make_unique<FakeChatClient>(l, s);
        };
        chat = engine.CreateObject("ChatManager")->AddComponent<ChatManager>();
    }
    // MakeClient is static: left set, it would keep this test's script alive and serve managers
    // made by later tests.
    void TearDown() override { ChatManager::MakeClient = nullptr; }

    void SignIn(const std::string& token = "token-1") {
        auto& gm = GameManager::Instance();
        gm.SetMyPlayFabId(kMe);
        gm.SetNetworkAuthenticationToken(token);
        engine.Step(0.016);
    }
    FakeChatClient& Client() { return *script->last(); }
    // kFriend played with this player as "Ann".
    void Befriend() {
        FriendList::Add({kFriend}, kMe);
        FriendList::SetName(kFriend, "Ann");
    }
    void Online() {
        SignIn();
        Client().ServerConnects();
        Client().ServerSubscribes();
    }
    // Runs frames until the next client is made; the seconds it took.
    double WaitForReconnect(double limit = 120) {
        const int before = script->made;
        const double start = engine::Time::time;
        while (script->made == before && engine::Time::time - start < limit) engine.Step(0.05);
        return engine::Time::time - start;
    }
};

// The second manager may mark either its component or its whole object as destroyed. The client
// count staying at 1 shows that it opened no connection of its own.
TEST_F(Chat, ASecondManagerRemovesItselfAndTheFirstKeepsItsConnection) {
    Online();
    auto* second = engine.CreateObject("ChatManager")->AddComponent<ChatManager>();
    // Asked before the frame that frees it.
    EXPECT_TRUE(second->IsDestroyed() || second->gameObject()->IsDestroyed());
    engine.Step(0.016);
    EXPECT_EQ(ChatManager::Instance, chat);
    EXPECT_EQ(script->made, 1);
    EXPECT_TRUE(chat->IsOnline());
}

TEST_F(Chat, SignsInWithThePlayerIdAndWebTokenThenJoinsTheChannelAndGoesOnline) {
    engine.Step(0.016);
    EXPECT_EQ(script->made, 0) << "no connection before the player has signed in";
    SignIn("secret-token");
    ASSERT_EQ(script->connects.size(), 1u);
    EXPECT_EQ(script->connects[0].UserId, kMe);
    EXPECT_EQ(script->connects[0].Token, "secret-token");
    EXPECT_EQ(GameManager::Instance().chatClient, &Client());
    Client().ServerConnects();
    EXPECT_EQ(script->subscribed, std::vector<std::string>{"invitationChannel"});
    EXPECT_TRUE(script->statuses.empty()) << "online only once the channel is joined";
    Client().ServerSubscribes();
    // 2 is the status announced for being online.
    EXPECT_EQ(script->statuses, std::vector<int>{2});
    EXPECT_TRUE(log.Has("Subscribed to CHAT - set online status!"));
    engine.Step(0.016);
    EXPECT_GT(Client().pumps, 0);
}

TEST_F(Chat, InvitationsAreTakenOnlyWhenWellFormedFromSomebodyElse) {
    struct Case {
        const char* sender;
        const char* text;
        bool taken;
        int payout;
    } cases[] = {
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;250;Ann", true, 250},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;x;250;y;z", true, 250},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;0;Ann", true, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;1000000000;Ann", true, 1000000000},
        {kMe, "INVITE_TO_PLAY_PRIVATE;042137;250;Me", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;250", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;lots;Ann", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;;Ann", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;-5;Ann", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;1000000001;Ann", false, 0},
        {kFriend, "INVITE_TO_PLAY_PRIVATE;042137;99999999999999999999;Ann", false, 0},
        {kFriend, "hello there", false, 0},
        {"p300000000000003", "INVITE_TO_PLAY_PRIVATE;042137;250;Ann", false, 0},  // not a friend
    };
    Befriend();
    Online();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + c.text);
        chat->DeclineInvitation();
        GameManager::Instance().PayoutCoins = 0;
        log.Clear();
        Client().Deliver(c.sender, c.text);
        EXPECT_EQ(chat->PendingInvitation().has_value(), c.taken);
        EXPECT_EQ(GameManager::Instance().PayoutCoins, c.payout);
        if (c.taken) {
            EXPECT_EQ(GameManager::Instance().InvitationId, c.sender);
        }
        const bool malformed =
            std::string(c.sender) != kMe && !c.taken && std::string(c.text).find(';') != std::string::npos;
        EXPECT_EQ(log.CountPrefix(std::string("Invitation from ") + c.sender + " ignored"), malformed ? 1 : 0);
    }
}

TEST_F(Chat, APendingInvitationStaysUntilAcceptedDeclinedOrWithdrawnByItsSender) {
    Befriend();
    Online();
    Client().Deliver(kFriend, "INVITE_TO_PLAY_PRIVATE;042137;250;Ann");
    ASSERT_TRUE(chat->PendingInvitation());
    EXPECT_EQ(chat->PendingInvitation()->roomCode, "042137");

    Client().Deliver(kFriend, "see you");
    Client().Deliver("p300000000000003", "INVITATION_WITHDRAWN;042137");
    Client().Deliver(kFriend, "INVITATION_WITHDRAWN;999999");
    EXPECT_TRUE(chat->PendingInvitation()) << "only its sender's withdrawal of that room clears it";

    Client().Deliver(kFriend, "INVITATION_WITHDRAWN;042137");
    EXPECT_FALSE(chat->PendingInvitation());
    EXPECT_EQ(GameManager::Instance().InvitationId, "");

    Client().Deliver(kFriend, "INVITE_TO_PLAY_PRIVATE;555555;10;Ann");
    auto accepted = chat->AcceptInvitation();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->roomCode, "555555");
    EXPECT_FALSE(chat->PendingInvitation());
}

TEST_F(Chat, AnInvitationNamesItsSenderAsThisPlayerKnowsThemWhateverTheTextSays) {
    Befriend();
    FriendList::Add({"p300000000000003"}, kMe);  // a friend whose name never came
    Online();
    Client().Deliver(kFriend, "INVITE_TO_PLAY_PRIVATE;042137;250;The Admin");
    ASSERT_TRUE(chat->PendingInvitation());
    EXPECT_EQ(chat->PendingInvitation()->senderName, "Ann");
    chat->DeclineInvitation();
    Client().Deliver("p300000000000003", "INVITE_TO_PLAY_PRIVATE;042137;250;Ann");
    ASSERT_TRUE(chat->PendingInvitation());
    EXPECT_EQ(chat->PendingInvitation()->senderName, "p300000000000003");
}

TEST_F(Chat, ALoginTheServiceCouldNotCheckIsTriedAgainWithBackOff) {
    SignIn();
    std::vector<double> waits;
    for (int i = 0; i < 3; ++i) {
        Client().ServerDrops(ChatDisconnectCause::AuthenticationUnavailable);
        EXPECT_FALSE(chat->LoginRefused());
        waits.push_back(WaitForReconnect());
    }
    EXPECT_LT(waits[0], waits[1]);
    EXPECT_LT(waits[1], waits[2]);
    EXPECT_EQ(script->connects.back().Token, "token-1");
    Client().ServerConnects();
    Client().ServerSubscribes();
    EXPECT_TRUE(chat->IsOnline());
}

TEST_F(Chat, StatusUpdatesReplaceAKnownUserInPlaceAndAppendANewOne) {
    Online();
    Client().Status("p200000000000002", 2);
    Client().Status("p300000000000003", 2);
    Client().Status("p200000000000002", 0);
    Client().Status("p400000000000004", 3);
    // Four updates leave three entries: the third rewrites the first user's "2" to "0" without
    // moving it. The statuses are kept as text.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"p200000000000002", "0"}, {"p300000000000003", "2"}, {"p400000000000004", "3"}};
    EXPECT_EQ(GameManager::Instance().FriendsStatus, expected);
    EXPECT_TRUE(log.Has("Status change for: p200000000000002 to: 0"));
}

TEST_F(Chat, ReconnectsBackOffFromOneSecondDoublingToAMinute) {
    Online();
    std::vector<double> waits;
    // None of the new clients gets ServerConnects, so each drop counts as a further failure and
    // the delay keeps growing.
    for (int i = 0; i < 9; ++i) {
        Client().ServerDrops(ChatDisconnectCause::ConnectionLost);
        EXPECT_FALSE(chat->IsOnline());
        waits.push_back(WaitForReconnect());
    }
    const double nominal[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        // Each wait may stray a quarter either way, with 0.1 of slack for the frame steps. A
        // nominal 8 allows 5.9 to 10.1; a nominal 60 allows 44.9 to 60.1, since the cap applies
        // after the spread.
        EXPECT_GE(waits[i], nominal[i] * 0.75 - 0.1);
        EXPECT_LE(waits[i], std::min(60.0, nominal[i] * 1.25) + 0.1);
    }
    // Connected again: the next loss starts from a second.
    Client().ServerConnects();
    // Connecting alone resets the delay; the channel has not been joined here. The limit of 1.35
    // is 1 * 1.25 + 0.1.
    Client().ServerDrops(ChatDisconnectCause::ConnectionLost);
    EXPECT_LE(WaitForReconnect(), 1.35);
}

TEST_F(Chat, ARefusedLoginWaitsForTheNextSignIn) {
    SignIn("stale");
    Client().ServerDrops(ChatDisconnectCause::AuthenticationFailed);
    EXPECT_TRUE(chat->LoginRefused());
    // 300 seconds is far beyond the longest delay of 60, so a retry that was merely postponed
    // would show up.
    EXPECT_GE(WaitForReconnect(300), 300) << "the same token is not tried again";
    EXPECT_EQ(script->made, 1);
    // The new token lifts the refusal, and the client is made within the single frame SignIn runs.
    SignIn("fresh");
    EXPECT_EQ(script->made, 2);
    EXPECT_EQ(script->connects.back().Token, "fresh");
    EXPECT_FALSE(chat->LoginRefused());
}

TEST_F(Chat, SigningOutEndsTheConnection) {
    Online();
    // An empty token means signed out, even though the player id is still set.
    GameManager::Instance().SetNetworkAuthenticationToken(std::nullopt);
    engine.Step(0.016);
    EXPECT_EQ(GameManager::Instance().chatClient, nullptr);
    EXPECT_FALSE(chat->IsOnline());
    // Ten seconds is ample: a first reconnect would come within 1.35.
    EXPECT_GE(WaitForReconnect(10), 10) << "nobody reconnects for a signed-out player";
}

TEST_F(Chat, MatchPartnersBecomeFriendsKeptInThePreferencesAndSubscribed) {
    Online();
    // Six ids go in and two stay, in the order first seen: the player's own id, the bot, "1" and
    // the repeated friend are dropped.
    chat->AddFriends({kFriend, kMe, "_Bot17", "1", "p300000000000003", kFriend});
    EXPECT_EQ(FriendList::Load(), (std::vector<std::string>{kFriend, "p300000000000003"}));
    EXPECT_EQ(script->friendsAdded, (std::vector<std::string>{kFriend, "p300000000000003"}));
    // The next connection asks for all of them again.
    Client().ServerDrops(ChatDisconnectCause::ConnectionLost);
    WaitForReconnect();
    // Emptied before the new connection is confirmed, so the list below can come only from that
    // connection.
    script->friendsAdded.clear();
    Client().ServerConnects();
    EXPECT_EQ(script->friendsAdded, (std::vector<std::string>{kFriend, "p300000000000003"}));
    Client().Status(kFriend, 2);
    const auto friends = chat->Friends();
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0], (std::pair<std::string, int>{kFriend, 2}));
    // A friend with no status update yet is listed with 0.
    EXPECT_EQ(friends[1], (std::pair<std::string, int>{"p300000000000003", 0}));
}

TEST_F(Chat, TheOtherPlayersOfAFinishedOnlineMatchBecomeFriendsUnderTheirNames) {
    Online();
    // The manager is reached through the match's own notice here, not by calling AddFriends. The
    // player and the bot are left out again, and names are stored along with ids.
    OfflineGameplay::OnlineMatchFinished({{kFriend, "Ann"}, {kMe, "Me"}, {"_Bot3", ""}});
    EXPECT_EQ(FriendList::Load(), std::vector<std::string>{kFriend});
    EXPECT_EQ(FriendList::NameOf(kFriend), "Ann");
}

TEST_F(Chat, AnInvitationNamesTheRoomThePayoutAndTheSender) {
    GameManager::Instance().MyName = "Zoe";
    Online();
    // The name at the end of the message is GameManager's MyName. A recipient that is no player id
    // gives false and sends nothing, hence the single message.
    EXPECT_TRUE(chat->SendInvitation(kFriend, "042137", 250));
    EXPECT_FALSE(chat->SendInvitation("not a player", "042137", 250));
    ASSERT_EQ(script->sent.size(), 1u);
    EXPECT_EQ(script->sent[0], (std::pair<std::string, std::string>{kFriend, "INVITE_TO_PLAY_PRIVATE;042137;250;Zoe"}));
}

}  // namespace
