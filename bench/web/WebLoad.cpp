// Drives a crossrace-web process, pinned to its own cores, with kept-alive
// connections: its cheapest path (a banner, served from memory), the balance
// (one token lookup, one read) and stake registrations, each answered only
// once its debit is committed, at 64 and at 1000 connections; 1000 clients
// at one request a second beside one; and banners with 200 slow clients
// held beside none; and match settlements (a prize paid, ledger rows
// written, once per match) beside the plain stake registration. Each figure
// is printed beside its reference.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/wire/RelayRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string server;
    std::string serverCpus = "0,1";
    std::string clientCpus;  ///< empty: wherever the system puts them
    int connections = 64;
    double seconds = 3.0;
};

struct Server {
    pid_t pid = -1;
    int port = 0;
};

// Starts the server under taskset so that it runs on serverCpus only.
Server StartServer(const Settings& s, const std::string& db) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // All the load comes from one address: its share is raised to hold it.
        execlp("taskset", "taskset", "-c", s.serverCpus.c_str(), s.server.c_str(), "--listen", "127.0.0.1:0", "--db",
               db.c_str(), "--starting-balance", "1000000000000", "--max-per-address", "4096", "--service-key-file",
               (std::filesystem::path(db).parent_path() / "service.key").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::size_t colon = line.rfind(':');
    if (pid < 0 || line.find("listening on") == std::string::npos || colon == std::string::npos) return {pid, 0};
    return {pid, std::atoi(line.c_str() + colon + 1)};
}

// Resident memory of a process in KiB, from /proc: now and at its peak.
std::pair<long, long> Rss(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    long now = 0, peak = 0;
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") f >> now;
        if (key == "VmHWM:") f >> peak;
    }
    return {now, peak};
}

struct Account {
    std::string playerId, token;
};

struct Result {
    long ok = 0, failed = 0;
    double seconds = 0;
    std::vector<double> latencies;  ///< ms
    long rssPeakKiB = 0;

    double rate() const { return ok / seconds; }
    double Percentile(double p) {
        if (latencies.empty()) return 0;
        std::sort(latencies.begin(), latencies.end());
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    }
};

// One thread a connection, each sending requests back to back for the time
// given, or one a period when paced.
template <typename Send>
Result Load(const Settings& s, const Server& server, const std::vector<Account>& accounts, int connections, Send send,
            double pace = 0) {
    std::atomic<bool> stop{false};
    std::vector<Result> parts(connections);
    std::vector<std::thread> threads;
    auto begin = Clock::now();
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", server.port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            // Paced clients start spread over the period, as real ones would.
            auto next = begin + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(pace * i / std::max(1, connections)));
            for (long n = 0; !stop; ++n) {
                if (pace > 0) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pace));
                    if (stop) break;
                }
                auto t0 = Clock::now();
                bool ok = send(client, accounts[i % accounts.size()], i, n);
                parts[i].latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                (ok ? parts[i].ok : parts[i].failed)++;
            }
        });
    }
    Result total;
    while (Clock::now() - begin < std::chrono::duration<double>(s.seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        total.rssPeakKiB = std::max(total.rssPeakKiB, Rss(server.pid).first);
    }
    stop = true;
    for (auto& t : threads) t.join();
    total.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    for (auto& p : parts) {
        total.ok += p.ok;
        total.failed += p.failed;
        total.latencies.insert(total.latencies.end(), p.latencies.begin(), p.latencies.end());
    }
    return total;
}

void Report(const char* what, Result& r) {
    std::printf("  %-34s %9.0f /s   p50 %6.2f ms   p99 %6.2f ms   failed %ld   server RSS %5.1f MiB\n", what, r.rate(),
                r.Percentile(0.5), r.Percentile(0.99), r.failed, r.rssPeakKiB / 1024.0);
}

// Connections from 127.0.0.2 that each send a byte of a header that never
// ends every 50 ms, for as long as the object lives.
class Drippers {
  public:
    Drippers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(fd);
                continue;
            }
            const char head[] = "POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nX-Pad: ";
            send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
            fds_.push_back(fd);
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                for (int fd : fds_) send(fd, "a", 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~Drippers() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_) close(fd);
    }
    std::size_t held() const { return fds_.size(); }

  private:
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The floor that grouping lifts: one durable SQLite commit per debit, on the
// same disk, from one thread (the service's writer is one thread too).
double BareCommitsPerSecond(const std::string& path, double seconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 0;
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE wallet (id INTEGER PRIMARY KEY, balance INTEGER); INSERT INTO wallet VALUES (1, 0);",
                 nullptr, nullptr, nullptr);
    long commits = 0;
    auto begin = Clock::now();
    while (Clock::now() - begin < std::chrono::duration<double>(seconds)) {
        sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE wallet SET balance = balance + 1 WHERE id = 1; COMMIT;", nullptr,
                     nullptr, nullptr);
        ++commits;
    }
    double rate = commits / std::chrono::duration<double>(Clock::now() - begin).count();
    sqlite3_close(db);
    return rate;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: web_load --server PATH [--server-cpus LIST] [--client-cpus LIST] [--connections N] "
                 "[--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--server")
            s.server = v;
        else if (a == "--server-cpus")
            s.serverCpus = v;
        else if (a == "--client-cpus")
            s.clientCpus = v;
        else if (a == "--connections")
            s.connections = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            s.seconds = std::max(0.2, std::atof(v.c_str()));
        else
            return Usage();
    }
    if (s.server.empty()) return Usage();
    signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::string dir = (std::filesystem::temp_directory_path() / "crossrace-web-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    const std::string serviceKey = "bench-service-key-shared-with-the-relays";
    std::ofstream(dir + "/service.key") << serviceKey << "\n";
    Server server = StartServer(s, dir + "/web.db");
    if (server.port == 0) {
        std::fprintf(stderr, "web_load: %s did not start\n", s.server.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }
    long idleKiB = Rss(server.pid).first;

    // Accounts are made at the rate one address may make them; connections
    // share them.
    std::vector<Account> accounts;
    {
        httplib::Client client("127.0.0.1", server.port);
        for (int i = 0; i < 16; ++i) {
            auto r = client.Post("/api/accounts/guest", "", "application/x-www-form-urlencoded");
            if (!r || r->status != 200) {
                std::fprintf(stderr, "web_load: no guest account\n");
                kill(server.pid, SIGKILL);
                return 1;
            }
            auto data = nlohmann::json::parse(r->body)["data"];
            accounts.push_back({data["player_id"], data["token"]});
        }
    }

    auto banner = [](httplib::Client& c, const Account&, int, long) {
        auto r = c.Get("/banners/1.png");
        return r && r->status == 200;
    };
    auto balance = [](httplib::Client& c, const Account& a, int, long) {
        auto r = c.Get("/api/players/balance", {{"Authorization", "Bearer " + a.token}});
        return r && r->status == 200;
    };
    std::atomic<long> round{0};
    auto debit = [&round](httplib::Client& c, const Account& a, int i, long n) {
        std::string body = "player_id=" + a.playerId +
                           "&play_amount=1&use_of=register&notes=debited+for+4+player+match+registration&request_id=b" +
                           std::to_string(round.load()) + "-" + std::to_string(i) + "-" + std::to_string(n);
        auto r = c.Post("/api/tournament/registration", {{"Authorization", "Bearer " + a.token}}, body,
                        "application/x-www-form-urlencoded");
        return r && r->status == 200;
    };

    // A match of one person and a computer seat, its id made of the
    // connection and the request: paid first, then settled with the person winning.
    auto matchId = [](int i, long n) {
        char id[65];
        std::snprintf(id, sizeof id, "%032x%016x%016lx", 0xbe9c4u, static_cast<unsigned>(i), n);
        return std::string(id);
    };
    std::vector<long> prepaid(static_cast<std::size_t>(s.connections), 0);
    auto pay = [&](httplib::Client& c, const Account& a, int i, long n) {
        std::string body = "player_id=" + a.playerId + "&play_amount=10&request_id=m" + std::to_string(i) + "-" +
                           std::to_string(n) + "&room=r&match=" + matchId(i, n);
        auto r = c.Post("/api/tournament/registration", {{"Authorization", "Bearer " + a.token}}, body,
                        "application/x-www-form-urlencoded");
        bool ok = r && r->status == 200;
        if (ok) prepaid[static_cast<std::size_t>(i)] = n + 1;
        return ok;
    };
    auto settle = [&](httplib::Client& c, const Account& a, int i, long n) {
        if (n >= prepaid[static_cast<std::size_t>(i)]) return false;  // ran out of paid matches
        std::string body = "room=r&stake=10&seats=_Bot1," + a.playerId + "&ranking=1,0&digest=d";
        auto r = c.Post(("/internal/matches/" + matchId(i, n) + "/result").c_str(), {{"X-Service-Key", serviceKey}},
                        body, "application/x-www-form-urlencoded");
        return r && r->status == 200;
    };

    // The same with what a relay sends at the end of a real match: the mode, the
    // points and its record (a two-seat match's is about 12 KiB, deflated by the
    // relay to a quarter), checked against the digest. Entries like a match's rolls.
    std::string record = "crossrace relay record 1\n";
    for (unsigned k = 0; record.size() < 12 * 1024; ++k) {
        double at = 6.0 + 1.7 * k;
        char time[8];
        std::memcpy(time, &at, sizeof time);
        record += std::string("\x1c\0\0\0", 4) + std::string(time, 8) + "\x94\x2d\x18\x82\xa9" + "DiceValue" +
                  static_cast<char>(1 + (k * 7919 % 6)) + "\xabPlayerIndex" + static_cast<char>(k % 2) + '\0';
    }
    const std::string recordField = engine::room::wire::RecordForReport(record);
    const std::string recordDigest = engine::room::wire::RecordDigest(record);
    auto recordedId = [&matchId](int i, long n) { return "f" + matchId(i, n).substr(1); };
    std::vector<long> prepaidRecorded(static_cast<std::size_t>(s.connections), 0);
    auto payRecorded = [&](httplib::Client& c, const Account& a, int i, long n) {
        std::string body = "player_id=" + a.playerId + "&play_amount=10&request_id=q" + std::to_string(i) + "-" +
                           std::to_string(n) + "&room=r&match=" + recordedId(i, n);
        auto r = c.Post("/api/tournament/registration", {{"Authorization", "Bearer " + a.token}}, body,
                        "application/x-www-form-urlencoded");
        bool ok = r && r->status == 200;
        if (ok) prepaidRecorded[static_cast<std::size_t>(i)] = n + 1;
        return ok;
    };
    auto settleRecorded = [&](httplib::Client& c, const Account& a, int i, long n) {
        if (n >= prepaidRecorded[static_cast<std::size_t>(i)]) return false;
        std::string body = "room=r&stake=10&seats=_Bot1," + a.playerId + "&ranking=1,0&mode=Classic&points=120,400" +
                           "&digest=" + recordDigest + "&record=" + recordField;
        auto r = c.Post(("/internal/matches/" + recordedId(i, n) + "/result").c_str(),
                        {{"X-Service-Key", serviceKey}}, body, "application/x-www-form-urlencoded");
        return r && r->status == 200;
    };

    std::printf("crossrace-web on cpus %s, %.1f s a measurement:\n", s.serverCpus.c_str(), s.seconds);
    const int many = 1000;
    Result banners = Load(s, server, accounts, s.connections, banner);
    Result reads = Load(s, server, accounts, s.connections, balance);
    Result debits = Load(s, server, accounts, s.connections, debit);
    ++round;
    Result bannersMany = Load(s, server, accounts, many, banner);
    Result debitsMany = Load(s, server, accounts, many, debit);
    Result payments = Load(s, server, accounts, s.connections, pay);
    Settings half = s;
    half.seconds = s.seconds / 2;  // the paid matches last, as long as settling is not twice as fast
    Result settlements = Load(half, server, accounts, s.connections, settle);
    Result paymentsRecorded = Load(s, server, accounts, s.connections, payRecorded);
    Result settlementsRecorded = Load(half, server, accounts, s.connections, settleRecorded);
    Result pacedOne = Load(s, server, accounts, 1, balance, 1.0);
    Result paced = Load(s, server, accounts, many, balance, 1.0);
    Result slowHeld;
    {
        Drippers slow(server.port, 200);
        slowHeld = Load(s, server, accounts, s.connections, banner);
    }
    auto [rssNow, rssPeak] = Rss(server.pid);

    // The debits must all be there: the sum of the balances tells.
    long long missing = 0;
    {
        httplib::Client client("127.0.0.1", server.port);
        long long spent = 0;
        for (auto& a : accounts) {
            auto r = client.Get("/api/players/balance", {{"Authorization", "Bearer " + a.token}});
            if (r && r->status == 200)
                spent += 1000000000000LL - nlohmann::json::parse(r->body)["data"]["balance"].get<long long>();
        }
        missing = debits.ok + debitsMany.ok + 10 * (payments.ok + paymentsRecorded.ok) -
                  8 * (settlements.ok + settlementsRecorded.ok) - spent;
    }
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    double bare = BareCommitsPerSecond(dir + "/bare.db", 1.0);
    std::filesystem::remove_all(dir);

    std::printf(" %d kept-alive connections, back to back:\n", s.connections);
    Report("banner (cheapest: from memory)", banners);
    Report("balance read (token and one read)", reads);
    Report("durable stake registration", debits);
    std::printf("  registrations run at %.2f of the cheapest path, %.2f of the balance read; goal >= 5000/s: %s\n",
                debits.rate() / std::max(1.0, banners.rate()), debits.rate() / std::max(1.0, reads.rate()),
                debits.rate() >= 5000 ? "met" : "NOT met");
    Report("stake for a match", payments);
    Report("settlement (prize and ledger, once)", settlements);
    std::printf("  settlements run at %.2f of the plain stake registration%s\n",
                settlements.rate() / std::max(1.0, debits.rate()),
                settlements.failed > 0 ? " (they ran out of paid matches: more would have been settled)" : "");
    Report("settlement with the relay's 12 KiB record", settlementsRecorded);
    std::printf("  with the record they run at %.2f of the plain stake registration, %.2f of those without\n",
                settlementsRecorded.rate() / std::max(1.0, debits.rate()),
                settlementsRecorded.rate() / std::max(1.0, settlements.rate()));
    std::printf(" %d kept-alive connections, back to back:\n", many);
    Report("banner (cheapest: from memory)", bannersMany);
    Report("durable stake registration", debitsMany);
    std::printf("  registrations run at %.2f of the cheapest path\n",
                debitsMany.rate() / std::max(1.0, bannersMany.rate()));
    std::printf(" kept-alive clients sending one balance read a second:\n");
    Report("1 client (reference)", pacedOne);
    Report("1000 clients", paced);
    std::printf(" %d connections of banners, with and without 200 slow clients dripping headers:\n", s.connections);
    Report("no slow clients (from above)", banners);
    Report("200 slow clients held", slowHeld);
    std::printf("  with them held the rate is %.2f of the rate without\n",
                slowHeld.rate() / std::max(1.0, banners.rate()));
    std::printf("  bare SQLite, one durable commit a debit: %.0f /s (grouping gives %.1f times that)\n", bare,
                debits.rate() / std::max(1.0, bare));
    std::printf("  server memory: %.1f MiB idle, %.1f MiB under load, %.1f MiB at its peak\n", idleKiB / 1024.0,
                rssNow / 1024.0, rssPeak / 1024.0);
    if (missing != 0) std::printf("  %lld answered debits are not in the balances\n", missing);
    return missing == 0 ? 0 : 1;
}
