// Durable stake registrations per second: two crossrace-web instances on one
// PostgreSQL database (and one, to show what the second adds) beside one
// instance on SQLite, in the same run and with the same connections. Each
// instance has cores of its own, as it would have a machine of its own; the
// first instance's are the SQLite instance's. Each registration is answered
// only once it is committed.
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string server, pgUrl;
    std::vector<std::string> webCpus = {"0,1"};  ///< instance i runs on webCpus[i % size]
    int connections = 64;
    double seconds = 3.0;
};

struct Instance {
    pid_t pid = -1;
    int port = 0;
};

// One instance under taskset on the web cores; port 0 when it did not start.
Instance Start(const Settings& s, int index, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> all = {"taskset", "-c", s.webCpus[index % s.webCpus.size()], s.server, "--listen", "127.0.0.1:0",
                                        "--starting-balance", "1000000000000", "--max-per-address", "4096"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("taskset", argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::size_t colon = line.rfind(':');
    if (pid < 0 || line.find("listening on") == std::string::npos) return {pid, 0};
    return {pid, std::atoi(line.c_str() + colon + 1)};
}

void Stop(const std::vector<Instance>& instances) {
    for (const Instance& i : instances)
        if (i.pid > 0) kill(i.pid, SIGTERM);
    for (const Instance& i : instances)
        if (i.pid > 0) waitpid(i.pid, nullptr, 0);
}

struct Figures {
    long ok = 0, failed = 0;
    double seconds = 0, p50 = 0, p99 = 0;
    double rate() const { return seconds > 0 ? ok / seconds : 0; }
};

// Connection i talks to instance i % n with a guest of its own, sending
// registrations with fresh request ids back to back.
Figures Load(const Settings& s, const std::vector<Instance>& instances) {
    int n = static_cast<int>(instances.size());
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::vector<double>> latencies(s.connections);
    std::vector<long> ok(s.connections), failed(s.connections);
    std::vector<std::thread> threads;
    for (int i = 0; i < s.connections; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", instances[i % n].port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            auto guest = client.Post("/api/accounts/guest", "", "application/x-www-form-urlencoded");
            auto j = guest ? nlohmann::json::parse(guest->body, nullptr, false) : nlohmann::json();
            ++ready;
            if (!guest || guest->status != 200) return;
            std::string id = j["data"]["player_id"], token = j["data"]["token"];
            httplib::Headers auth = {{"Authorization", "Bearer " + token}};
            while (ready < s.connections) std::this_thread::yield();
            for (long k = 0; !stop; ++k) {
                std::string body = "player_id=" + id + "&play_amount=1&use_of=register&notes=bench&request_id=r" +
                                   std::to_string(k);
                auto t0 = Clock::now();
                auto r = client.Post("/api/tournament/registration", auth, body, "application/x-www-form-urlencoded");
                latencies[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                (r && r->status == 200 ? ok[i] : failed[i])++;
            }
        });
    }
    while (ready < s.connections) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
    stop = true;
    for (auto& t : threads) t.join();
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<double> all;
    for (int i = 0; i < s.connections; ++i) {
        f.ok += ok[i];
        f.failed += failed[i];
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

void Print(const char* what, const Figures& f, const Figures* reference) {
    std::printf("  %-36s %8.0f /s   p50 %6.2f ms   p99 %7.2f ms   failed %ld", what, f.rate(), f.p50, f.p99, f.failed);
    if (reference && reference->rate() > 0) std::printf("   %.2fx the SQLite instance", f.rate() / reference->rate());
    std::printf("\n");
}

int Usage() {
    std::fprintf(stderr,
                 "usage: web_shared_load --server PATH --pg-url URL [--web-cpus LIST[/LIST...]] [--connections N] "
                 "[--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--server")
            s.server = v;
        else if (a == "--pg-url")
            s.pgUrl = v;
        else if (a == "--web-cpus") {
            // "0,1/4,5": the first instance on 0 and 1, the second on 4 and 5.
            s.webCpus.clear();
            for (std::size_t from = 0; from <= v.size();) {
                std::size_t slash = std::min(v.find('/', from), v.size());
                s.webCpus.push_back(v.substr(from, slash - from));
                from = slash + 1;
            }
        }
        else if (a == "--connections")
            s.connections = std::max(2, std::atoi(v.c_str()));
        else if (a == "--seconds")
            s.seconds = std::max(0.2, std::atof(v.c_str()));
        else
            return Usage();
    }
    if (s.server.empty() || s.pgUrl.empty() || argc % 2 == 0) return Usage();
    signal(SIGPIPE, SIG_IGN);
    std::string dir = (std::filesystem::temp_directory_path() / "crossrace-shared-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;

    std::string cores;
    for (const std::string& c : s.webCpus) cores += (cores.empty() ? "" : ", then ") + c;
    std::printf("durable registrations, %d connections, web instances on cores %s:\n", s.connections, cores.c_str());
    std::vector<Instance> sqlite = {Start(s, 0, {"--db", dir + "/web.db"})};
    if (sqlite[0].port == 0) return 1;
    Figures reference = Load(s, sqlite);
    Stop(sqlite);
    Print("one instance on SQLite (reference)", reference, nullptr);

    std::string migrate = s.server + " --db '" + s.pgUrl + "' --migrate >/dev/null";
    if (std::system(migrate.c_str()) != 0) {
        std::fprintf(stderr, "web_shared_load: the migration failed\n");
        return 1;
    }
    const std::vector<std::string> pg = {"--db", s.pgUrl, "--ticket-key", dir + "/ticket.key"};
    int status = 0;
    for (int count : {1, 2}) {
        std::vector<Instance> instances;
        for (int i = 0; i < count; ++i) instances.push_back(Start(s, i, pg));
        bool up = std::all_of(instances.begin(), instances.end(), [](const Instance& i) { return i.port > 0; });
        Figures f = up ? Load(s, instances) : Figures{};
        Stop(instances);
        if (!up) status = 1;
        Print(count == 1 ? "one instance on PostgreSQL" : "two instances on PostgreSQL", f, &reference);
    }
    std::filesystem::remove_all(dir);
    return status;
}
