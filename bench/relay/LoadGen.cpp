// Load generator for crossrace-relay and the bare ENet forwarder: N clients
// in rooms of four, each raising one small event per second; prints the
// clients in play, events delivered per second, delivery latency and the
// server's CPU and memory. With --refereed the rooms close and the relay
// referees their matches: the same rate of actions, each a roll request or a
// pawn choice of the seat holding the turn, and each answered to all four.
#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"
#include "RefereedRoom.h"
#include "Tickets.h"

namespace wire = engine::room::wire;

namespace {

// Main starts one Worker thread per server port, waits for the clients to get in play, then drives
// the run through the global phase, step and rate, which the workers poll. Each event carries its
// send time, and sender and receiver share this process's steady clock, so the receiver can work
// out the latency alone. Workers count in atomics that main reads after each step, while latencies
// sit in plain vectors that main merges only once the threads are joined. In bare mode the sign-in
// and the rooms fall away, and a connection alone makes a client ready.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Settings {
    std::uint16_t port = 0;
    int ports = 1;
    int clients = 20000;
    double seconds = 10;      // the first step
    double stepSeconds = 3;   // each later step
    std::vector<double> rates{1};  // events per client per second, step by step
    double warmup = 2;
    double connectTimeout = 60;
    bool bare = false;  // the bare forwarder: no protocol, just connect and send
    bool refereed = false;  // matches the relay referees
    int serverPid = 0;
    std::string figures;  // file for key=value figures
    std::string label = "relay";
    std::string ticketKey;  // crossrace-web's secret ticket key: sign in with real tickets
    int idBase = 0;  // first worker id: two load generators on one cluster keep their players and rooms apart
};

// Signs each client's ticket as crossrace-web would, so that the relay's
// check of it is in the sign-in rate.
std::optional<crossrace::web::TicketSigner> signer;

// Clients send in both Warming and Measuring, but only Measuring counts. Main goes back to Warming
// after each measured span, so the load keeps running between steps.
enum class Phase { Connecting, Warming, Measuring, Done };
std::atomic<Phase> phase{Phase::Connecting};
// The load steps up: each step has its rate, and what is measured during it
// is kept under its number.
constexpr int kMaxSteps = 16;
// Used as an index into the per-step arrays of each Worker, so it must stay below kMaxSteps; Parse
// sees to that by limiting the number of rates.
std::atomic<int> step{0};
std::atomic<double> rate{1};

// With the relay a client goes from Connecting to SignedIn on Welcome, to Joining once its room
// request is sent, and to Ready on JoinedRoom. Main uses the values as array indexes when it
// reports clients not in play, so their order matters.
enum class SimState { Connecting, SignedIn, Joining, Ready };

struct Sim {
    int index = 0;  // within its worker
    ENetPeer* peer = nullptr;
    SimState state = SimState::Connecting;
    double nextSend = 0;
    std::int32_t sequence = 0;
    std::uint32_t heard = 0;  // answers to its room's requests
};

// One ENet host with its share of the clients, on a thread of its own.
struct Worker {
    int id = 0;
    ENetHost* host = nullptr;
    std::vector<Sim> sims;
    std::array<std::vector<float>, kMaxSteps> latencies;  // read after the run only
    std::array<std::atomic<std::uint64_t>, kMaxSteps> delivered{};
    std::array<std::atomic<std::uint64_t>, kMaxSteps> sent{};
    std::atomic<int> ready{0};
    std::atomic<int> seated{0};  // signed in and in its room (bare: connected)
    std::atomic<int> refused{0};
    std::vector<char> leaderIn;  // per room: its creator is in it
    std::vector<RefereedRoom> rooms;
    ENetAddress address{};
    std::size_t connecting = 0;
    double connectStart = -1;

    // Room 5 of worker 2 is "w2r5"; the worker's number keeps two workers from asking for the same
    // name.
    std::string RoomName(int room) const { return std::string(1, 'w').append(std::to_string(id)).append("r").append(std::to_string(room)); }

    // The packet gets its own copy of the bytes, so the local buffer may go. It is only queued
    // here and leaves with the next service or flush in Run.
    void Send(Sim& s, const wire::ClientMessage& m) {
        auto bytes = wire::Encode(m);
        enet_peer_send(s.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }

    void OnReady(Sim& s) {
        s.state = SimState::Ready;
        ++ready;
    }

    void Record(double latencySeconds) {
        if (phase.load(std::memory_order_relaxed) != Phase::Measuring) return;
        int k = step.load(std::memory_order_relaxed);
        delivered[k].fetch_add(1, std::memory_order_relaxed);
        latencies[k].push_back(static_cast<float>(latencySeconds * 1000));
    }

    // A refereed room's messages: seats, the relay's decisions, refusals.
    void ReceiveRefereed(Sim& s, const wire::RelayMessage& m, double now) {
        RefereedRoom& room = rooms[static_cast<std::size_t>(s.index / 4)];
        if (std::holds_alternative<wire::JoinedRoom>(m)) {
            ++seated;
            if (s.index % 4 == 0) leaderIn[static_cast<std::size_t>(s.index / 4)] = 1;
            // The fourth in closes the room through its creator, the master.
            if (++room.joined == RefereedRoom::kSeats)
                Send(sims[static_cast<std::size_t>(s.index / 4 * 4)], wire::SetRoomFlags{false, true});
        } else if (auto* seats = std::get_if<wire::MatchSeats>(&m)) {
            room.Seated(*seats, s.index % 4);
        } else if (auto* e = std::get_if<wire::Event>(&m); e && e->sender == 0) {
            if (s.index % 4 == 0) room.Follow(*e);
            if (e->code == 22) OnReady(s);
            if (e->code == 23 || e->code == 24) Record(now - room.sentAt[s.heard++ % RefereedRoom::kRing]);
        } else if (std::holds_alternative<wire::Rejected>(m)) {
            ++refused;
        } else if (std::holds_alternative<wire::JoinFailed>(m)) {
            s.state = SimState::SignedIn;  // try again
        }
    }

    void Receive(Sim& s, const ENetPacket& p, bool bare, bool refereed, double now) {
        std::optional<engine::room::Table> content;
        if (bare) {
            auto m = wire::DecodeClientFrame({p.data, p.dataLength});
            if (m && std::holds_alternative<wire::RaiseEvent>(*m)) content = std::get<wire::RaiseEvent>(*m).content;
        } else {
            auto m = wire::DecodeRelayFrame({p.data, p.dataLength});
            if (!m) return;
            if (std::holds_alternative<wire::Welcome>(*m)) {
                s.state = SimState::SignedIn;
            } else if (refereed) {
                ReceiveRefereed(s, *m, now);
                return;
            }
            if (auto* e = std::get_if<wire::Event>(&*m)) {
                content = e->content;
            } else if (std::holds_alternative<wire::Welcome>(*m)) {
                s.state = SimState::SignedIn;
            } else if (std::holds_alternative<wire::JoinedRoom>(*m)) {
                if (s.index % 4 == 0) leaderIn[s.index / 4] = 1;
                ++seated;
                OnReady(s);
            } else if (auto* f = std::get_if<wire::JoinFailed>(&*m)) {
                s.state = SimState::SignedIn;  // try again
                (void)f;
            }
        }
        if (!content) return;
        auto t = engine::room::GetFloat(*content, "t");
        if (t) Record(now - *t);
    }

    // Connects a few at a time: a burst of thousands of handshakes would
    // only fill the socket buffers.
    void ConnectSome(double now) {
        constexpr double kConnectsPerSecond = 4000;
        if (connectStart < 0) connectStart = now;
        // The extra one lets the first call connect a client at once. After 10 ms, 40 + 1 = 41 are
        // due; the min stops at the last client.
        auto due = std::min(sims.size(), static_cast<size_t>((now - connectStart) * kConnectsPerSecond) + 1);
        for (; connecting < due; ++connecting) {
            Sim& s = sims[connecting];
            s.peer = enet_host_connect(host, &address, wire::kChannelCount, 0);
            if (!s.peer) continue;
            // Set before the host is serviced again, because Run finds the client of every event
            // through this pointer.
            s.peer->data = &s;
            // A loaded loopback must not look like a dead peer.
            enet_peer_timeout(s.peer, 0, 10000, 30000);
        }
    }

    void Run(const Settings& st) {
        int n = static_cast<int>(sims.size());
        leaderIn.assign((n + 3) / 4, 0);
        rooms.assign((n + 3) / 4, RefereedRoom{});
        // The clients in the order of their sends. A refereed room acts once per
        // member's turn of the period, so its members lie a quarter period apart.
        std::vector<int> order;
        for (int member = 0; member < (st.refereed ? 4 : 1); ++member)
            for (int i = st.refereed ? member : 0; i < n; i += st.refereed ? 4 : 1) order.push_back(i);
        auto InOrder = [&](int k) -> Sim& {
            return sims[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        };
        int cursor = 0;
        bool scheduled = false;
        int scheduledStep = -1;
        while (phase.load() != Phase::Done) {
            double now = Now();
            if (connecting < sims.size()) ConnectSome(now);
            ENetEvent e;
            while (enet_host_service(host, &e, 0) > 0) {
                // A connect or disconnect cuts ENet's reading short: service again.
                bool cutShort = e.type == ENET_EVENT_TYPE_CONNECT || e.type == ENET_EVENT_TYPE_DISCONNECT;
                do {
                    Sim* s = static_cast<Sim*>(e.peer->data);
                    if (e.type == ENET_EVENT_TYPE_CONNECT) {
                        if (st.bare) {
                            OnReady(*s);
                            ++seated;
                        }
                        else Send(*s, wire::Hello{wire::kProtocolVersion, PlayerToken(*s)});
                    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                        Receive(*s, *e.packet, st.bare, st.refereed, now);
                        enet_packet_destroy(e.packet);
                    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                        if (s->state == SimState::Ready) --ready;
                        s->state = SimState::Connecting;
                    }
                } while (enet_host_check_events(host, &e) > 0);
                if (!cutShort) break;
            }
            // Rooms: the first of each four creates it, the others join it.
            if (!st.bare)
                for (auto& s : sims) {
                    if (s.state != SimState::SignedIn) continue;
                    int room = s.index / 4;
                    if (s.index % 4 == 0) {
                        auto props = st.refereed ? RefereedRoom::RoomProperties() : engine::room::Table{};
                        Send(s, wire::CreateRoom{RoomName(room), wire::RoomOptions{4, props, {}, false, true, true}});
                        s.state = SimState::Joining;
                    } else if (leaderIn[room]) {
                        Send(s, wire::JoinRoom{RoomName(room)});
                        s.state = SimState::Joining;
                    }
                }
            Phase ph = phase.load();
            if (ph == Phase::Warming || ph == Phase::Measuring) {
                double r = rate.load();
                if (scheduledStep != step.load()) {
                    // Spread the clients' sends evenly over each period.
                    scheduledStep = step.load();
                    for (int k = 0; k < n; ++k) InOrder(k).nextSend = now + double(k) / n / r;
                    cursor = 0;
                    scheduled = true;
                }
                int budget = n;
                while (budget-- > 0 && InOrder(cursor).nextSend <= now) {
                    Sim& s = InOrder(cursor);
                    s.nextSend += 1 / r;
                    if (st.refereed && s.state == SimState::Ready) {
                        // The room acts at its members' rate, by whoever holds the turn.
                        wire::RaiseEvent request;
                        int member = rooms[static_cast<std::size_t>(s.index / 4)].NextRequest(request, Now());
                        if (member >= 0) {
                            Send(sims[static_cast<std::size_t>(s.index / 4 * 4 + member)], request);
                            if (ph == Phase::Measuring) sent[scheduledStep].fetch_add(1, std::memory_order_relaxed);
                        }
                    } else if (s.state == SimState::Ready) {
                        engine::room::Table content{{"t", Now()}, {"n", s.sequence++}};
                        Send(s, wire::RaiseEvent{24, std::move(content)});
                        if (ph == Phase::Measuring) sent[scheduledStep].fetch_add(1, std::memory_order_relaxed);
                    }
                    cursor = (cursor + 1) % n;
                }
            }
            enet_host_flush(host);
            // Until the next send is due or traffic comes in, at most 1 ms.
            ENetSocketSet set;
            ENET_SOCKETSET_EMPTY(set);
            ENET_SOCKETSET_ADD(set, host->socket);
            double wait = scheduled ? std::max(0.0, InOrder(cursor).nextSend - Now()) : 0.001;
            enet_socketset_select(host->socket, &set, nullptr, static_cast<enet_uint32>(std::min(1.0, wait * 1000)));
        }
    }

    std::string PlayerToken(const Sim& s) const {
        char id[16];
        std::snprintf(id, sizeof id, "b%02d%07d", id_, s.index);
        if (signer) return signer->Issue({id, "Bench"}, static_cast<std::int64_t>(std::time(nullptr)));
        return id;
    }
    int id_ = 0;
};

// utime + stime of a process, in seconds.
double CpuSeconds(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), {});
    // The command name before this parenthesis may contain spaces, so fields are counted from
    // behind it, starting with field 3.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The file gives the value in kB, so 204800 becomes 200 MiB. Without such a line the result is 0.
double RssMiB(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--port") s.port = static_cast<std::uint16_t>(std::stoi(next()));
        else if (a == "--ports") s.ports = std::stoi(next());
        else if (a == "--clients") s.clients = std::stoi(next());
        else if (a == "--seconds") s.seconds = std::stod(next());
        else if (a == "--rates") {
            s.rates.clear();
            std::stringstream list(next());
            for (std::string r; std::getline(list, r, ',');) s.rates.push_back(std::stod(r));
        } else if (a == "--step-seconds") s.stepSeconds = std::stod(next());
        else if (a == "--bare") s.bare = true;
        else if (a == "--refereed") s.refereed = true;
        else if (a == "--server-pid") s.serverPid = std::stoi(next());
        else if (a == "--figures") s.figures = next();
        else if (a == "--label") s.label = next();
        else if (a == "--ticket-key") s.ticketKey = next();
        else if (a == "--print-ticket-key") {
            // The public half for the relay's --ticket-key-file; the key is made when missing.
            std::string error;
            auto key = crossrace::web::TicketSigner::Load(next(), error);
            if (!key) {
                std::fprintf(stderr, "relay_loadgen: %s\n", error.c_str());
                std::exit(1);
            }
            std::printf("%s\n", key->PublicKey().c_str());
            std::exit(0);
        } else if (a == "--id-base") s.idBase = std::stoi(next());
        else if (a == "--connect-timeout") s.connectTimeout = std::stod(next());
        else {
            std::fprintf(stderr, "relay_loadgen: unknown option %s\n", a.c_str());
            return false;
        }
    }
    bool ratesOk = !s.rates.empty() && s.rates.size() <= kMaxSteps;
    for (double r : s.rates) ratesOk = ratesOk && r > 0 && r <= 25;  // the relay's limit is 30 a second
    return s.port != 0 && s.clients > 0 && s.ports > 0 && ratesOk;
}

}  // namespace

int main(int argc, char** argv) {
    Settings st;
    if (!Parse(argc, argv, st)) {
        std::fprintf(stderr,
                     "usage: relay_loadgen --port P [--ports K] [--clients N] [--seconds S] [--bare | --refereed] "
                     "[--rates R1,R2,...] [--step-seconds S] [--server-pid PID] [--figures FILE] [--label TEXT] "
                     "[--id-base K] [--connect-timeout S] [--ticket-key FILE]\n"
                     "       relay_loadgen --print-ticket-key FILE\n");
        return 2;
    }
    if (!st.ticketKey.empty()) {
        std::string error;
        signer = crossrace::web::TicketSigner::Load(st.ticketKey, error);
        if (!signer) {
            std::fprintf(stderr, "relay_loadgen: %s\n", error.c_str());
            return 2;
        }
    }
    enet_initialize();
    // One worker per server port, the clients spread evenly, rooms of four
    // kept within a worker.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < st.ports; ++w) {
        auto wk = std::make_unique<Worker>();
        wk->id = wk->id_ = st.idBase + w;
        int count = st.clients / st.ports + (w < st.clients % st.ports ? 1 : 0);
        wk->host = enet_host_create(nullptr, static_cast<size_t>(count), wire::kChannelCount, 0, 0);
        if (!wk->host) {
            std::fprintf(stderr, "relay_loadgen: no ENet host for %d clients\n", count);
            return 1;
        }
        enet_socket_set_option(wk->host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
        enet_socket_set_option(wk->host->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
        wk->sims.resize(static_cast<size_t>(count));
        wk->latencies[0].reserve(static_cast<size_t>(count * 3 * st.rates[0] * (st.seconds + 1)));
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<std::uint16_t>(st.port + w);
        wk->address = a;
        for (int i = 0; i < count; ++i) wk->sims[static_cast<size_t>(i)].index = i;
        workers.push_back(std::move(wk));
    }
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w, &st] { w->Run(st); });

    auto readyCount = [&] {
        int n = 0;
        for (auto& w : workers) n += w->ready.load();
        return n;
    };
    auto seatedCount = [&] {
        int n = 0;
        for (auto& w : workers) n += w->seated.load();
        return n;
    };
    double start = Now(), seatedAfter = -1;
    while (readyCount() < st.clients && Now() - start < st.connectTimeout) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (seatedAfter < 0 && seatedCount() >= st.clients) seatedAfter = Now() - start;
    }
    double setup = Now() - start;
    if (seatedAfter < 0 && seatedCount() >= st.clients) seatedAfter = setup;
    int readyAtStart = readyCount();
    if (readyAtStart < st.clients) {
        int states[4] = {0, 0, 0, 0};
        for (auto& w : workers)
            for (auto& s : w->sims) ++states[static_cast<int>(s.state)];
        std::fprintf(stderr, "relay_loadgen: not in play after %.0f s: %d connecting, %d signed in, %d joining\n",
                     setup, states[0], states[1], states[2]);
    }

    // Step by step: warm up at the step's rate, then measure. A step that
    // delivers less than it was sent (a server past what it carries) is the
    // last one: its backlog would spoil the next.
    struct StepFigures {
        double rate = 0, span = 0, cpu = 0, rss = 0;
    };
    std::vector<StepFigures> steps;
    // Who hears each event: the three others, or (refereed) all four.
    const double fanout = st.refereed ? 4 : 3;
    for (std::size_t k = 0; k < st.rates.size(); ++k) {
        rate = st.rates[k];
        step = static_cast<int>(k);
        phase = Phase::Warming;
        std::this_thread::sleep_for(std::chrono::duration<double>(k == 0 ? st.warmup : 1.0));
        double cpu0 = st.serverPid ? CpuSeconds(st.serverPid) : 0;
        double t0 = Now();
        phase = Phase::Measuring;
        std::this_thread::sleep_for(std::chrono::duration<double>(k == 0 ? st.seconds : st.stepSeconds));
        phase = Phase::Warming;
        double span = Now() - t0;
        double cpu1 = st.serverPid ? CpuSeconds(st.serverPid) : 0;
        steps.push_back({st.rates[k], span, (cpu1 - cpu0) / span * 100, st.serverPid ? RssMiB(st.serverPid) : 0});
        std::uint64_t delivered = 0, sent = 0;
        for (auto& w : workers) {
            delivered += w->delivered[k].load();
            sent += w->sent[k].load();
        }
        if (delivered < 0.97 * fanout * sent) break;
    }
    phase = Phase::Done;
    for (auto& t : threads) t.join();

    std::ofstream figures;
    if (!st.figures.empty()) figures.open(st.figures);
    double capacity = 0, capacityRate = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        std::vector<float> all;
        std::uint64_t delivered = 0, sent = 0;
        for (auto& w : workers) {
            all.insert(all.end(), w->latencies[k].begin(), w->latencies[k].end());
            delivered += w->delivered[k].load();
            sent += w->sent[k].load();
        }
        std::sort(all.begin(), all.end());
        auto pct = [&](double p) { return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * all.size()))]); };
        const auto& f = steps[k];
        double perSecond = delivered / f.span;
        double maxMs = all.empty() ? 0.0 : double(all.back());
        std::printf("%-20s %4.0f/s each: clients %d/%d in play, events sent %.0f/s, delivered %.0f/s (of %.0f), "
                    "latency p50 %.2f ms, p99 %.2f ms, max %.2f ms, server CPU %.0f%% of one core, RSS %.0f MiB\n",
                    st.label.c_str(), f.rate, readyAtStart, st.clients, sent / f.span, perSecond,
                    fanout * sent / f.span,
                    pct(0.5), pct(0.99), maxMs, f.cpu, f.rss);
        // What it carries: every event delivered, and promptly.
        bool carried = delivered >= 0.97 * fanout * sent && pct(0.99) < 50;
        if (carried && perSecond > capacity) capacity = perSecond, capacityRate = f.rate;
        if (k == 0 && figures)
            figures << "clients=" << readyAtStart << "\nevents_per_s=" << perSecond << "\np50_ms=" << pct(0.5)
                    << "\np99_ms=" << pct(0.99) << "\nmax_ms=" << maxMs << "\ncpu_pct=" << f.cpu << "\nrss_mib=" << f.rss
                    << "\n";
    }
    std::printf("%-20s carries %.0f events delivered/s (%g events per client per second, p99 under 50 ms); set up "
                "%d clients in %.1f s\n",
                st.label.c_str(), capacity, capacityRate, readyAtStart, setup);
    if (figures) figures << "capacity_events_per_s=" << capacity << "\ncapacity_rate=" << capacityRate << "\n";
    // Connected, signed in and in a room: the forwarder's is its connect alone.
    if (seatedAfter > 0) {
        std::printf("%-20s %s %d clients in %.2f s: %.0f a second\n", st.label.c_str(),
                    st.bare ? "connected" : "signed in and seated", st.clients, seatedAfter, st.clients / seatedAfter);
        if (figures) figures << "seated_per_s=" << st.clients / seatedAfter << "\n";
    }
    int refused = 0;
    for (auto& w : workers) refused += w->refused.load();
    if (st.refereed) std::printf("%-20s refused %d requests (an honest load: 0 expected)\n", st.label.c_str(), refused);
    for (auto& w : workers) enet_host_destroy(w->host);
    return readyAtStart == st.clients ? 0 : 1;
}
