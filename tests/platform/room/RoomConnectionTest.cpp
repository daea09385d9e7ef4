// The link to the relay when the socket fails for a moment: ENet reports it
// as enet_host_service < 0, and the link goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RelayHarness.h"
#include "common/LogCapture.h"
#include "platform/room/RoomConnection.h"

using engine::room::RoomConnection;
using relay_test::RelayHarness;
namespace wire = engine::room::wire;

namespace {

int ReportAnError(ENetHost*, ENetEvent*) {
    return -1;
}

void SendTooBig(int clientSocket) {
    sockaddr_in to{};
    socklen_t length = sizeof to;
    getsockname(clientSocket, reinterpret_cast<sockaddr*>(&to), &length);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<char> big(ENET_PROTOCOL_MAXIMUM_MTU + 1000, 'x');
    sendto(s, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(s);
}

struct Link {
    RelayHarness& relay;
    RoomConnection connection;
    std::vector<RoomConnection::Incoming> arrived;

    void Pump() {
        relay.Pump(0.001);
        connection.Poll(arrived);
    }
    bool Until(const std::function<bool()>& done, double seconds = 3) {
        double end = relay_test::Now() + seconds;
        while (!done()) {
            if (relay_test::Now() > end) return false;
            Pump();
        }
        return true;
    }
    bool Lost() const {
        return std::any_of(arrived.begin(), arrived.end(),
                           [](auto& in) { return in.kind == RoomConnection::Incoming::Kind::Disconnected; });
    }
    template <class T>
    bool Got() const {
        return std::any_of(arrived.begin(), arrived.end(), [](auto& in) {
            return in.kind == RoomConnection::Incoming::Kind::Message && std::holds_alternative<T>(in.message);
        });
    }
};

}  // namespace

TEST(RoomConnection, AFailedSocketCallIsTriedAgainAndDoesNotEndTheLink) {
    struct Case {
        const char* what;
        std::function<void(ENetHost*)> fail;
        std::function<void(ENetHost*)> mend;
    };
    enet_uint16 port = 0;
    std::vector<Case> cases = {
        // sendto to port 0 is refused by the kernel (EINVAL) before anything leaves.
        {"sendto refused", [&](ENetHost* h) { std::swap(port, h->peers[0].address.port); },
         [&](ENetHost* h) { std::swap(port, h->peers[0].address.port); }},
        {"a receive error", [](ENetHost* h) { h->intercept = ReportAnError; },
         [](ENetHost* h) { h->intercept = nullptr; }},
        // Anyone can send one to the client's port; ENet reads it truncated and fails the call.
        {"a datagram bigger than ENet's buffer", [](ENetHost* h) { SendTooBig(h->socket); }, [](ENetHost*) {}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        testing_support::LogCapture log;
        RelayHarness relay;
        relay.web.Add("token-ann", "p100000001", "Ann");
        Link link{relay, {}, {}};
        std::string error;
        ASSERT_TRUE(link.connection.Open("127.0.0.1", relay.port, error)) << error;
        ASSERT_TRUE(link.Until([&] { return !link.arrived.empty(); }));
        ASSERT_EQ(link.arrived[0].kind, RoomConnection::Incoming::Kind::Connected);
        link.connection.Send(wire::Hello{wire::kProtocolVersion, relay.web.TicketFor("token-ann")});
        ASSERT_TRUE(link.Until([&] { return link.Got<wire::Welcome>(); }));

        // A request made while the socket fails is sent once it works again.
        k.fail(link.connection.HostForTests());
        ASSERT_TRUE(link.connection.Send(wire::JoinLobby{}));
        for (int i = 0; i < 20; ++i) link.Pump();
        EXPECT_GT(link.connection.socketErrors, 0);
        EXPECT_EQ(log.CountPrefix("The link to the room service hit a network error"), 1)
            << "logged once, not per pump";
        k.mend(link.connection.HostForTests());
        EXPECT_TRUE(link.Until([&] { return link.Got<wire::LobbyJoined>(); }));
        EXPECT_FALSE(link.Lost());
        EXPECT_TRUE(link.connection.IsOpen());
    }
}
