#pragma once

#include <enet/enet.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Relay.h"
#include "Tickets.h"
#include "common/TempDir.h"
#include "platform/room/wire/Codec.h"

namespace relay_test {

namespace wire = engine::room::wire;
using crossrace::relay::Relay;
using crossrace::relay::RelayConfig;

double Now();

// crossrace-web's tickets as the relay sees them: its public key on
// GET /api/auth/ticket-key (loopback, a free port), and tickets signed with
// the secret half for the tokens a test made up.
class FakeTickets {
public:
    FakeTickets();
    ~FakeTickets();
    void Add(const std::string& token, const std::string& playerId, const std::string& name);
    // The ticket crossrace-web would give for this token now; for a token
    // nobody added, the token itself (which is no ticket).
    std::string TicketFor(const std::string& token) const;
    // A ticket for anyone, issued at `issuedAt` (Unix seconds).
    std::string Issue(const std::string& playerId, const std::string& name, std::int64_t issuedAt) const;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string PublicKey() const;
    int KeyCalls() const { return calls_; }

private:
    testing_support::TempDir dir_;
    std::optional<crossrace::web::TicketSigner> signer_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::map<std::string, std::pair<std::string, std::string>> players_;  // by token
    std::atomic<int> calls_{0};
};

// crossrace-web's POST /api/auth/ticket on a test's own web stand-in: the
// ticket for a token `tickets` knows, 401 for any other.
void ServeTickets(httplib::Server& server, const FakeTickets& tickets);

// A raw ENet client that speaks the wire protocol, one ENet host each.
class TestClient {
public:
    explicit TestClient(std::uint16_t port);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void Send(const wire::ClientMessage& m);
    void SendRaw(const std::vector<std::uint8_t>& bytes);
    // ENet I/O; decodes what arrived into the inbox.
    void Service();
    // Vanishes without a goodbye, as a killed process does.
    void Drop();
    // Loses this share of the datagrams it receives (acknowledgements too,
    // so its own sends are resent as well).
    void LoseIncoming(double share);

    template <class T>
    std::optional<T> Take() {
        for (auto it = inbox.begin(); it != inbox.end(); ++it)
            if (auto* m = std::get_if<T>(&*it)) {
                T out = std::move(*m);
                inbox.erase(it);
                return out;
            }
        return std::nullopt;
    }
    template <class T>
    int Count() const {
        int n = 0;
        for (auto& m : inbox) n += std::holds_alternative<T>(m);
        return n;
    }

    bool connected = false;
    bool disconnected = false;
    std::uint32_t disconnectReason = 0;
    int undecodable = 0;
    std::vector<wire::RelayMessage> inbox;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

// An in-process relay on a free loopback port with the fake token check,
// and the clients of one test. Everything is pumped from the test's thread.
class RelayHarness {
public:
    explicit RelayHarness(std::function<void(RelayConfig&)> tweak = {});
    ~RelayHarness();

    // Connects and sends Hello with this token; waits for Welcome or Refused.
    TestClient& Connect(const std::string& token);
    // A connected, admitted client for a player made up from `name`.
    TestClient& Player(const std::string& name);
    TestClient& Raw();  // connected, nothing sent

    void Pump(double seconds);
    bool PumpUntil(const std::function<bool()>& done, double timeout = 3);

    template <class T>
    std::optional<T> Expect(TestClient& c, double timeout = 3) {
        PumpUntil([&] { return c.Count<T>() > 0; }, timeout);
        return c.Take<T>();
    }

    // Creates a room through `owner` and waits until it is in.
    wire::RoomState Create(TestClient& owner, const std::string& name, const wire::RoomOptions& options);
    std::optional<wire::RoomState> JoinByName(TestClient& c, const std::string& name);

    FakeTickets web;
    std::unique_ptr<Relay> relay;
    std::uint16_t port = 0;

private:
    std::vector<std::unique_ptr<TestClient>> clients_;
    int players_ = 0;
};

}  // namespace relay_test
