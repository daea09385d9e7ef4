#include <gtest/gtest.h>

#include "common/FakeChatClient.h"
#include "common/LogCapture.h"
#include "common/SceneDriver.h"
#include "lobby/ChatManager.h"
#include "lobby/FriendList.h"
#include "lobby/FriendsPanel.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Image.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"

using namespace crossrace;
using testing_support::FakeChatClient;

namespace {

constexpr const char* kMe = "p100000000000001";
constexpr const char* kAnn = "p200000000000002";

// The game as a player sees it, signed in, with the chat service played by
// the test.
struct InvitationScreen : ::testing::Test {
    testing_support::LogCapture log;
    engine::Engine engine;
    testing_support::SceneDriver driver{engine};
    std::shared_ptr<FakeChatClient::Script> script = std::make_shared<FakeChatClient::Script>();

    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Preferences::SetString("login", "yes");
        engine::Random::InitState(5);
        engine::room::RoomClient::Instance().Reset();
        ChatManager::MakeClient = [s = script](engine::chat::IChatClientListener& l) {
            return std::make_unique<FakeChatClient>(l, s);
        };
        scenes::RegisterAllScenes();
        engine.LoadSceneNow(scenes::kStart);
        for (int i = 0; i < 10; ++i) driver.Frame();
        auto& gm = GameManager::Instance();
        gm.SetMyPlayFabId(kMe);
        gm.SetNetworkAuthenticationToken("token");
        driver.Frame();
        ASSERT_NE(script->last(), nullptr);
        script->last()->ServerConnects();
        script->last()->ServerSubscribes();
    }
    void TearDown() override { ChatManager::MakeClient = nullptr; }
    void Invite() {
        FriendList::Add({kAnn}, kMe);
        FriendList::SetName(kAnn, "Ann");
        script->last()->Deliver(kAnn, "INVITE_TO_PLAY_PRIVATE;042137;250;Ann");
        driver.Frame();
    }
};

TEST_F(InvitationScreen, ShowsOverAMatchAndDeclineClearsIt) {
    driver.Click("PlayVsComputerButton");
    driver.Click("OfflineGamePlaySelection/PlayButton");
    driver.Frame();
    ASSERT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    Invite();
    ASSERT_TRUE(driver.IsShown("InvitationPopup"));
    EXPECT_EQ(driver.TextOf("InvitationMessage"), "Ann invites you to a private game (prize 250)");
    EXPECT_EQ(engine.roots().back()->name(), "InvitationOverlay") << "drawn over the match";
    driver.Click("InvitationDeclineButton");
    EXPECT_FALSE(driver.IsShown("InvitationPopup"));
    EXPECT_FALSE(ChatManager::Instance->PendingInvitation());
}

TEST_F(InvitationScreen, AcceptOpensTheLobbyWithTheRoomToJoin) {
    std::string joined;
    // The handler writes to a local by reference, so it must not fire once this test's body has
    // ended.
    ChatManager::Instance->InvitationAccepted += [&](const ChatManager::Invitation& i) { joined = i.roomCode; };
    Invite();
    driver.Click("InvitationAcceptButton");
    driver.Frame();
    EXPECT_EQ(joined, "042137");
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kLobby);
    EXPECT_TRUE(GameManager::Instance().PrivateRoomSelected);
    EXPECT_EQ(GameManager::Instance().joincode, "042137") << "the lobby joins it once its room list is in";
    EXPECT_FALSE(driver.IsShown("InvitationPopup"));
    EXPECT_FALSE(ChatManager::Instance->PendingInvitation());
}

TEST_F(InvitationScreen, AcceptDuringAMatchWaitsForItsEnd) {
    driver.Click("PlayVsComputerButton");
    driver.Click("OfflineGamePlaySelection/PlayButton");
    driver.Frame();
    Invite();
    driver.Click("InvitationAcceptButton");
    EXPECT_EQ(engine.ActiveSceneName(), scenes::kOfflinePlay);
    // Accepting here is held back, not dropped: the match goes on and the invitation stays
    // pending.
    EXPECT_TRUE(ChatManager::Instance->PendingInvitation());
    EXPECT_NE(driver.TextOf("InvitationMessage").find("Finish the match first"), std::string::npos);
}

TEST_F(InvitationScreen, TheMenuListsFriendsWithTheirOnlineState) {
    ChatManager::Instance->AddFriends({kAnn, "p300000000000003"});
    FriendList::SetName(kAnn, "Ann");
    script->last()->Status(kAnn, 2);
    driver.Click("FriendsButton");
    ASSERT_TRUE(driver.IsShown("FriendsList"));
    EXPECT_EQ(driver.TextOf("FriendRow0"), "Ann  -  online");
    EXPECT_EQ(driver.TextOf("FriendRow1"), "p300000000000003  -  offline");
    // Each friend's picture, with a dot in the colour of the state; no row, no picture.
    auto* panel = driver.Get<FriendsPanel>("FriendsRows");
    auto dot = [&](int row) { return panel->dots[static_cast<std::size_t>(row)]->color; };
    EXPECT_TRUE(driver.IsShown("FriendPicture0"));
    EXPECT_TRUE(driver.IsShown("FriendPicture1"));
    EXPECT_FALSE(driver.IsShown("FriendPicture2"));
    EXPECT_NE(panel->pictures[0]->sprite, nullptr);
    EXPECT_EQ(dot(0), panel->onlineColour);
    EXPECT_EQ(dot(1), panel->offlineColour);
    script->last()->Status(kAnn, 0);
    EXPECT_EQ(driver.TextOf("FriendRow0"), "Ann  -  offline");
    EXPECT_EQ(dot(0), panel->offlineColour);
}

}  // namespace
