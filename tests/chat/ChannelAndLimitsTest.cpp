// The chat server against players who try what our client never does: the
// invitation channel is nobody's to run or read, and a flood costs only the
// player who sends it.
#include <gtest/gtest.h>

#include <filesystem>

#include "chat/ChatFixture.h"
#include "chat/RawXmpp.h"

using namespace chat_testing;

namespace {

constexpr const char* kRoom = "invitationchannel@rooms.crossrace";

// The stanza the server sent with this id, "" if none.
std::string ReplyTo(const std::string& text, const std::string& id) {
    const auto at = text.find("id='" + id + "'");
    if (at == std::string::npos) return "";
    const auto start = text.rfind('<', at);
    const auto name = text.substr(start + 1, text.find_first_of(" >", start) - start - 1);
    auto end = text.find("</" + name + ">", at);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + name.size() + 3 - start);
}

struct Channel : ChatServices {
    std::unique_ptr<RawXmpp> Join(const Account& who) {
        auto raw = std::make_unique<RawXmpp>(chatPort_);
        EXPECT_TRUE(raw->SignIn(who.playerId, who.token)) << raw->received();
        raw->Send("<presence to='" + std::string(kRoom) + "/" + who.playerId +
                  "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        EXPECT_TRUE(raw->ReadUntil("status code='110'")) << raw->received();
        return raw;
    }
};

TEST_P(Channel, AnOccupantCanNeitherRunTheChannelNorSeeWhoIsInIt) {
    const auto bob = Guest("Bob");
    const auto ann = Guest("Ann");
    auto b = Join(bob);
    auto a = Join(ann);
    ASSERT_TRUE(a->Sync());
    EXPECT_EQ(a->received().find(bob.playerId), std::string::npos) << "nobody sees who is in the channel";
    const std::string room = kRoom;
    const std::string owner = "<iq type='set' to='" + room + "' id='";
    struct Attempt {
        const char* id;
        std::string xml;
    } attempts[] = {
        {"kick", owner + "kick'><query xmlns='http://jabber.org/protocol/muc#admin'><item nick='" + bob.playerId +
                     "' role='none'/></query></iq>"},
        {"ban", owner + "ban'><query xmlns='http://jabber.org/protocol/muc#admin'><item jid='" + bob.playerId +
                    "@crossrace' affiliation='outcast'/></query></iq>"},
        {"password", owner + "password'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                             "<x xmlns='jabber:x:data' type='submit'><field var='FORM_TYPE'>"
                             "<value>http://jabber.org/protocol/muc#roomconfig</value></field>"
                             "<field var='muc#roomconfig_passwordprotectedroom'><value>1</value></field>"
                             "<field var='muc#roomconfig_roomsecret'><value>mine</value></field>"
                             "<field var='muc#roomconfig_presencebroadcast'><value>visitor</value>"
                             "<value>participant</value><value>moderator</value></field></x></query></iq>"},
        {"destroy", owner + "destroy'><query xmlns='http://jabber.org/protocol/muc#owner'><destroy/></query></iq>"},
        {"members", "<iq type='get' to='" + room +
                        "' id='members'><query xmlns='http://jabber.org/protocol/muc#admin'>"
                        "<item role='visitor'/></query></iq>"},
        {"items",
         "<iq type='get' to='" + room + "' id='items'><query xmlns='http://jabber.org/protocol/disco#items'/></iq>"},
        {"say", "<message type='groupchat' to='" + room + "' id='say'><body>to everybody</body></message>"},
        {"whisper",
         "<message type='chat' to='" + room + "/" + bob.playerId + "' id='whisper'><body>psst</body></message>"},
        {"as-bob", "<presence to='" + room + "/" + bob.playerId + "' id='as-bob'/>"},
        {"new-room", "<presence to='mine@rooms.crossrace/" + ann.playerId +
                         "' id='new-room'><x xmlns='http://jabber.org/protocol/muc'/></presence>"},
    };
    for (const auto& attempt : attempts) a->Send(attempt.xml);
    ASSERT_TRUE(a->Sync()) << a->received();
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.id);
        const std::string reply = ReplyTo(a->received(), attempt.id);
        EXPECT_NE(reply.find("type='error'"), std::string::npos) << reply;
    }
    EXPECT_EQ(a->received().find(bob.playerId + "@crossrace/"), std::string::npos) << "nobody's account is shown";

    // Bob is still in, heard nothing, and a newcomer sees neither of them.
    ASSERT_TRUE(b->Sync()) << b->received();
    for (const char* sign : {"to everybody", "psst", "code='307'", "code='301'", "<destroy", ann.playerId.c_str()})
        EXPECT_EQ(b->received().find(sign), std::string::npos) << sign << " in " << b->received();
    const auto cid = Guest("Cid");
    auto c = Join(cid);
    ASSERT_TRUE(c->Sync());
    EXPECT_EQ(c->received().find(bob.playerId), std::string::npos) << c->received();
    EXPECT_EQ(c->received().find(ann.playerId), std::string::npos) << c->received();
}

// Each subscription to a player id writes a roster for it: made-up ids are
// cut at the budget, the flooding connection is closed, and another player's
// sign-in is not held up behind it.
TEST_P(Channel, ASubscriptionFloodIsCutAtTheLimitWhileAnotherPlayerSignsIn) {
    const auto eve = Guest("Eve");
    const auto bob = Guest("Bob");
    RawXmpp flood(chatPort_);
    ASSERT_TRUE(flood.SignIn(eve.playerId, eve.token)) << flood.received();
    auto requests = [](int from, int count) {
        std::string xml;
        for (int i = from; i < from + count; ++i)
            xml += "<presence type='subscribe' to='p9" + std::to_string(100000000000000 + i) + "@crossrace'/>";
        return xml;
    };
    // Within the stanza budget: 30 requests go through, the rest are refused.
    flood.Send(requests(0, 60));
    ASSERT_TRUE(flood.Sync()) << flood.received();
    std::size_t refused = 0;
    for (auto at = flood.received().find("policy-violation"); at != std::string::npos;
         at = flood.received().find("policy-violation", at + 1))
        ++refused;
    EXPECT_GE(refused, 28u);
    EXPECT_LE(refused, 30u);

    // 0.3 MB of them: the connection is closed.
    flood.Send(requests(60, 3000));
    Recorder events;
    auto b = engine::chat::MakeXmppChatClient(events);
    ASSERT_TRUE(b->Connect(ChatAddress(), {bob.playerId, bob.token}));
    EXPECT_TRUE(Until([&] { return b->CanChat(); }, [&] { b->Service(); }, 5)) << chat_->Output();
    // Closed with a stream error; the reset that data still unread on the
    // server's side brings may swallow the error's text.
    EXPECT_TRUE(flood.ReadUntil("</stream:stream>") || flood.closed());
    EXPECT_TRUE(flood.closed() || !flood.Sync(2));

    if (ejabberd()) return;  // its rosters are rows in its database, not files
    std::size_t rosters = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("chat/crossrace/roster")))
        rosters += entry.is_regular_file();
    EXPECT_LE(rosters, 33u) << "30 contacts, Eve and perhaps Bob";
}

TEST_P(Channel, ASecondSignInOnTheSameResourcePushesNobodyOffUpToFourConnections) {
    const auto ann = Guest("Ann");
    std::vector<std::unique_ptr<RawXmpp>> devices;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<RawXmpp>(chatPort_));
        ASSERT_TRUE(devices.back()->SignIn(ann.playerId, ann.token)) << i << devices.back()->received();
    }
    RawXmpp fifth(chatPort_);
    EXPECT_FALSE(fifth.SignIn(ann.playerId, ann.token));
    EXPECT_NE(fifth.received().find("resource-constraint"), std::string::npos) << fifth.received();
    for (auto& device : devices) EXPECT_TRUE(device->Sync()) << device->received();
}

TEST_P(Channel, AConnectionThatDoesNotSignInIsClosed) {
    RawXmpp idle(chatPort_);
    idle.Send(
        "<?xml version='1.0'?><stream:stream to='crossrace' xmlns='jabber:client' "
        "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
    EXPECT_TRUE(idle.ReadUntil("</stream:stream>", 30) || idle.closed()) << idle.received();
}

// Off loopback the run script requires STARTTLS (here asked for on loopback):
// the ticket never goes in the clear.
struct Encryption : ChatServices {
    void SetUp() override {
        chatArgs_ = {"--require-tls"};
        ChatServices::SetUp();
    }
};

TEST_P(Encryption, ASignInWithoutTlsIsRefusedWhereEncryptionIsRequired) {
    const auto ann = Guest("Ann");
    RawXmpp plain(chatPort_);
    EXPECT_FALSE(plain.SignIn(ann.playerId, ann.token));
    EXPECT_NE(plain.received().find("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/>"), std::string::npos)
        << plain.received();
    EXPECT_NE(plain.received().find("encryption-required"), std::string::npos) << plain.received();
}

// The game's client: over STARTTLS, it signs in when it trusts the node's
// certificate, and sends nothing when it does not.
TEST_P(Encryption, OurClientSignsInOverTlsOnlyWithTheServersCertificate) {
    const auto ann = Guest("Ann");
    setenv("CROSSRACE_CHAT_TLS", "1", 1);
    struct Case {
        const char* what;
        std::string caFile;
        int connected;
    } cases[] = {
        {"the node's certificate", dir_.File("chat/cert.pem"), 1},
        {"the system's authorities only", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("CROSSRACE_CHAT_CA_FILE", c.caFile.c_str(), 1);
        Recorder events;
        auto client = engine::chat::MakeXmppChatClient(events);
        ASSERT_TRUE(client->Connect(ChatAddress(), {ann.playerId, ann.token}));
        ASSERT_TRUE(Until([&] { return events.connected + events.disconnected > 0; }, [&] { client->Service(); }));
        EXPECT_EQ(events.connected, c.connected) << chat_->Output();
    }
    unsetenv("CROSSRACE_CHAT_TLS");
    unsetenv("CROSSRACE_CHAT_CA_FILE");
}

INSTANTIATE_TEST_SUITE_P(Backends, Encryption, ::testing::Values(Backend::Ejabberd), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, Channel, ::testing::Values(Backend::Prosody, Backend::Ejabberd), BackendName);

}  // namespace
