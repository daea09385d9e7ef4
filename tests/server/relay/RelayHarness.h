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
#include "platform/room/wire/Codec.h"

namespace relay_test {

namespace wire = engine::room::wire;
using crossrace::relay::Relay;
using crossrace::relay::RelayConfig;

double Now();

// crossrace-web's token check as the relay sees it: tokens it knows answer
// 200 with their player, others 401. Runs on loopback on a free port.
class FakeTokenCheck {
public:
    FakeTokenCheck();
    ~FakeTokenCheck();
    void Add(const std::string& token, const std::string& playerId, const std::string& name);
    // A token whose answer is 200 with this raw body.
    void AddRaw(const std::string& token, const std::string& body);
    // Answers for this token wait so many seconds.
    void Slow(const std::string& token, double seconds);
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Calls() const { return calls_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, double> delays_;
    std::atomic<int> calls_{0};
};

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

    FakeTokenCheck web;
    std::unique_ptr<Relay> relay;
    std::uint16_t port = 0;

private:
    std::vector<std::unique_ptr<TestClient>> clients_;
    int players_ = 0;
};

}  // namespace relay_test
