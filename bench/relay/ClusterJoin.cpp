// Random joins on two relay nodes of one directory: hosts make open rooms on
// node a; then seekers on a join them (answered by a alone, the reference),
// and seekers on b ask for a seat in them (b reserves it in Redis and answers
// with a Redirect to a). Prints the time from request to answer of each kind.
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

namespace wire = engine::room::wire;

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Peer {
    ENetPeer* peer = nullptr;
    std::string token;
    bool welcomed = false;
    bool answered = false;
    bool redirected = false;
    double askedAt = 0;
    double answeredAt = 0;
};

const wire::RoomOptions kRoom{4, {{"SelectedMode", std::string("Classic")}, {"BetAmount", std::string("0")}},
                              {"SelectedMode", "BetAmount"}, true, true, true};
const engine::room::Table kExpected{{"SelectedMode", std::string("Classic")}, {"BetAmount", std::string("0")}};

class Bench {
public:
    explicit Bench(std::size_t peers) { host_ = enet_host_create(nullptr, peers, wire::kChannelCount, 0, 0); }
    ~Bench() {
        if (host_) enet_host_destroy(host_);
    }
    bool ok() const { return host_ != nullptr; }

    // Connects and signs in `n` players at the node on `port`.
    std::vector<Peer*> SignIn(std::uint16_t port, int n, const std::string& prefix) {
        std::vector<Peer*> out;
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        for (int i = 0; i < n; ++i) {
            auto& p = peers_.emplace_back(std::make_unique<Peer>());
            char token[32];
            std::snprintf(token, sizeof token, "%s%07d", prefix.c_str(), i);
            p->token = token;
            p->peer = enet_host_connect(host_, &a, wire::kChannelCount, 0);
            p->peer->data = p.get();
            enet_peer_timeout(p->peer, 0, 10000, 30000);
            out.push_back(p.get());
            if (i % 200 == 199) Service(0.02);  // a few handshakes at a time
        }
        Until([&] { return std::all_of(out.begin(), out.end(), [](Peer* p) { return p->welcomed; }); }, 60);
        return out;
    }

    void Ask(Peer& p, const wire::ClientMessage& m) {
        p.answered = false;
        p.askedAt = Now();
        auto bytes = wire::Encode(m);
        enet_peer_send(p.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }

    // Asks each in turn at `rate` a second; the answers' times in ms.
    std::vector<double> AskAll(const std::vector<Peer*>& who, const wire::ClientMessage& m, double rate) {
        double start = Now();
        for (std::size_t i = 0; i < who.size(); ++i) {
            while (Now() < start + static_cast<double>(i) / rate) Service(0.0005);
            Ask(*who[i], m);
        }
        Until([&] { return std::all_of(who.begin(), who.end(), [](Peer* p) { return p->answered; }); }, 30);
        std::vector<double> ms;
        for (auto* p : who)
            if (p->answered) ms.push_back((p->answeredAt - p->askedAt) * 1000);
        std::sort(ms.begin(), ms.end());
        return ms;
    }

    template <class Done>
    bool Until(Done done, double timeout) {
        double end = Now() + timeout;
        while (!done()) {
            if (Now() > end) return false;
            Service(0.001);
        }
        return true;
    }

    void Service(double seconds) {
        ENetEvent e;
        auto ms = static_cast<enet_uint32>(seconds * 1000);
        while (enet_host_service(host_, &e, ms) > 0) {
            ms = 0;
            auto* p = static_cast<Peer*>(e.peer->data);
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                auto bytes = wire::Encode(wire::ClientMessage{wire::Hello{wire::kProtocolVersion, p->token}});
                enet_peer_send(e.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                auto m = wire::DecodeRelayFrame({e.packet->data, e.packet->dataLength});
                enet_packet_destroy(e.packet);
                if (!m) continue;
                if (std::holds_alternative<wire::Welcome>(*m)) p->welcomed = true;
                bool answer = std::holds_alternative<wire::JoinedRoom>(*m) || std::holds_alternative<wire::Redirect>(*m) ||
                              std::holds_alternative<wire::JoinFailed>(*m);
                if (answer && !p->answered) {
                    p->answered = true;
                    p->answeredAt = Now();
                    p->redirected = std::holds_alternative<wire::Redirect>(*m);
                }
            }
        }
        enet_host_flush(host_);
    }

private:
    ENetHost* host_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
};

double Pct(const std::vector<double>& sorted, double p) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t portA = 0, portB = 0;
    int rooms = 1000, joins = 1200;
    double rate = 300;
    std::string figures;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--a") portA = static_cast<std::uint16_t>(std::stoi(v));
        else if (a == "--b") portB = static_cast<std::uint16_t>(std::stoi(v));
        else if (a == "--rooms") rooms = std::stoi(v);
        else if (a == "--joins") joins = std::stoi(v);
        else if (a == "--rate") rate = std::stod(v);
        else if (a == "--figures") figures = v;
    }
    if (!portA || !portB || rooms < 1 || joins < 1 || joins * 2 > rooms * 3 || !(rate > 0)) {
        std::fprintf(stderr, "usage: relay_cluster_join --a PORT --b PORT [--rooms R] [--joins J (2J <= 3R)] "
                             "[--rate PER_S] [--figures FILE]\n");
        return 2;
    }
    enet_initialize();
    Bench bench(static_cast<std::size_t>(rooms + 2 * joins));
    if (!bench.ok()) return 1;
    auto hosts = bench.SignIn(portA, rooms, "jh");
    auto local = bench.SignIn(portA, joins, "jl");
    auto remote = bench.SignIn(portB, joins, "jr");
    // The rooms, one a host; then a moment for b to see them in the directory.
    for (auto* h : hosts) bench.Ask(*h, wire::CreateRoom{"", kRoom});
    bench.Until([&] { return std::all_of(hosts.begin(), hosts.end(), [](Peer* p) { return p->answered; }); }, 30);
    bench.Service(0.5);

    auto localMs = bench.AskAll(local, wire::JoinOrCreateRoom{kExpected, kRoom}, rate);
    auto remoteMs = bench.AskAll(remote, wire::JoinOrCreateRoom{kExpected, kRoom}, rate);
    int sentOn = static_cast<int>(std::count_if(remote.begin(), remote.end(), [](Peer* p) { return p->redirected; }));
    std::printf("random join answered on its own node (reference): %zu of %d, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                localMs.size(), joins, Pct(localMs, 0.5), Pct(localMs, 0.99), localMs.empty() ? 0 : localMs.back());
    std::printf("random join across nodes (seat reserved in Redis, Redirect): %zu of %d (%d sent to a), p50 %.2f ms, "
                "p99 %.2f ms, max %.2f ms\n",
                remoteMs.size(), joins, sentOn, Pct(remoteMs, 0.5), Pct(remoteMs, 0.99),
                remoteMs.empty() ? 0 : remoteMs.back());
    if (!figures.empty())
        std::ofstream(figures) << "local_p99_ms=" << Pct(localMs, 0.99) << "\nremote_p99_ms=" << Pct(remoteMs, 0.99)
                               << "\nredirected=" << sentOn << "\njoins=" << joins << "\n";
    return sentOn == joins ? 0 : 1;
}
