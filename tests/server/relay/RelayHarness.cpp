#include "RelayHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>

namespace relay_test {

// The steady clock does not jump when the system time is set; the relay is given the same clock in
// Start and Update.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FakeTickets::FakeTickets() {
    std::string error;
    signer_ = crossrace::web::TicketSigner::Load(dir_.File("ticket.key"), error);
    if (!signer_) ADD_FAILURE() << error;
    server_.Get("/api/auth/ticket-key", [this](const httplib::Request&, httplib::Response& res) {
        ++calls_;
        res.set_content(R"({"data": {"key": ")" + PublicKey() + R"(", "algorithm": "Ed25519", "format": "v1"}})",
                        "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeTickets::~FakeTickets() {
    server_.stop();
    thread_.join();
}

void FakeTickets::Add(const std::string& token, const std::string& playerId, const std::string& name) {
    players_[token] = {playerId, name};
}

std::string FakeTickets::PublicKey() const { return signer_ ? signer_->PublicKey() : ""; }

std::string FakeTickets::Issue(const std::string& playerId, const std::string& name, std::int64_t issuedAt) const {
    return signer_ ? signer_->Issue({playerId, name}, issuedAt) : "";
}

std::string FakeTickets::TicketFor(const std::string& token) const {
    auto it = players_.find(token);
    if (it == players_.end()) return token;
    return Issue(it->second.first, it->second.second, static_cast<std::int64_t>(std::time(nullptr)));
}

void ServeTickets(httplib::Server& server, const FakeTickets& tickets) {
    server.Post("/api/auth/ticket", [&tickets](const httplib::Request& req, httplib::Response& res) {
        std::string auth = req.get_header_value("Authorization");
        std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
        std::string ticket = tickets.TicketFor(token);
        if (token.empty() || ticket == token) {
            res.status = 401;
            res.set_content(R"({"error": "unknown token"})", "application/json");
            return;
        }
        res.set_content(R"({"data": {"ticket": ")" + ticket + R"("}})", "application/json");
    });
}

TestClient::TestClient(std::uint16_t port) {
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    // This only starts the handshake; `connected` turns true in a later Service().
    peer_ = enet_host_connect(host_, &a, wire::kChannelCount, 0);
}

TestClient::~TestClient() { enet_host_destroy(host_); }

void TestClient::Send(const wire::ClientMessage& m) {
    auto bytes = wire::Encode(m);
    auto code = wire::CodeOf(m);
    // ENet copies the bytes here, so the local buffer may go.
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       wire::IsReliable(code) ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    enet_peer_send(peer_, wire::ChannelOf(code), p);
    enet_host_flush(host_);
}

void TestClient::SendRaw(const std::vector<std::uint8_t>& bytes) {
    // Skips the codec, so a test can send frames that Encode would not make.
    enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
}

void TestClient::Service() {
    if (!peer_) return;
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            disconnected = true;
            // The number the other side gave when it disconnected; tests compare it with
            // wire::Reason.
            disconnectReason = e.data;
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            if (auto m = wire::DecodeRelayFrame({e.packet->data, e.packet->dataLength})) inbox.push_back(std::move(*m));
            else ++undecodable;
            enet_packet_destroy(e.packet);
        }
    }
}

namespace {
// Shared by all clients that lose datagrams: the last share set counts for each of them. The fixed
// seed repeats the same draws in each run.
double lossShare = 0;
std::mt19937 lossRandom(11);
int LoseSome(ENetHost*, ENetEvent*) {
    // Returning 1 makes ENet discard the datagram; with a share of 0.25, draws below 0.25 are
    // lost.
    return std::uniform_real_distribution<double>(0, 1)(lossRandom) < lossShare ? 1 : 0;
}
}  // namespace

void TestClient::LoseIncoming(double share) {
    lossShare = share;
    host_->intercept = LoseSome;
}

void TestClient::Drop() {
    // A reset tells the other side nothing, so the relay notices by its timeout. The client cannot
    // send after this.
    enet_peer_reset(peer_);
    peer_ = nullptr;
}

RelayHarness::RelayHarness(std::function<void(RelayConfig&)> tweak) {
    RelayConfig config;
    config.port = 0;
    config.webUrl = web.Url();
    config.peerTimeoutMinMs = 300;
    config.peerTimeoutMaxMs = 800;
    if (tweak) tweak(config);
    relay = std::make_unique<Relay>(config);
    relay->log.quiet = true;
    std::string error;
    if (!relay->Start(Now(), &error)) ADD_FAILURE() << error;
    else port = relay->Ports().front();
}

RelayHarness::~RelayHarness() {
    clients_.clear();
    relay.reset();
}

TestClient& RelayHarness::Raw() {
    // Held by pointer, so references handed out earlier stay valid when the list grows.
    clients_.push_back(std::make_unique<TestClient>(port));
    TestClient& c = *clients_.back();
    PumpUntil([&] { return c.connected; });
    return c;
}

TestClient& RelayHarness::Connect(const std::string& token) {
    TestClient& c = Raw();
    c.Send(wire::Hello{wire::kProtocolVersion, web.TicketFor(token)});
    PumpUntil([&] { return c.Count<wire::Welcome>() > 0 || c.Count<wire::Refused>() > 0 || c.disconnected; });
    return c;
}

TestClient& RelayHarness::Player(const std::string& name) {
    // The first player of a harness is p100000001, the second p100000002; tests count on it.
    std::string id = "p" + std::to_string(100000000 + ++players_);
    web.Add("token-" + id, id, name);
    TestClient& c = Connect("token-" + id);
    EXPECT_EQ(c.Count<wire::Welcome>(), 1) << name << " was not admitted";
    return c;
}

void RelayHarness::Pump(double seconds) {
    double end = Now() + seconds;
    do {
        // The loop tests its end last, so even Pump(0) makes one full turn.
        relay->Update(Now());
        for (auto& c : clients_) c->Service();
        relay->Wait(0.001);
    } while (Now() < end);
}

bool RelayHarness::PumpUntil(const std::function<bool()>& done, double timeout) {
    double end = Now() + timeout;
    while (!done()) {
        if (Now() > end) return false;
        Pump(0);
    }
    // One more turn, so what the relay sends right after reaches the clients.
    Pump(0.005);
    return true;
}

wire::RoomState RelayHarness::Create(TestClient& owner, const std::string& name, const wire::RoomOptions& options) {
    owner.Send(wire::CreateRoom{name, options});
    auto joined = Expect<wire::JoinedRoom>(owner);
    EXPECT_TRUE(joined) << "no room " << name;
    return joined ? joined->room : wire::RoomState{};
}

std::optional<wire::RoomState> RelayHarness::JoinByName(TestClient& c, const std::string& name) {
    c.Send(wire::JoinRoom{name});
    // A JoinFailed stays in the inbox for the caller to take.
    PumpUntil([&] { return c.Count<wire::JoinedRoom>() > 0 || c.Count<wire::JoinFailed>() > 0; });
    if (auto j = c.Take<wire::JoinedRoom>()) return j->room;
    return std::nullopt;
}

}  // namespace relay_test
