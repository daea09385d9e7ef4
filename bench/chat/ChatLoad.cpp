// Loads the chat server with signed-in clients (our game's own client), each
// in the invitation channel, online, and a friend of the next one; at each
// step of clients it times private messages between two more clients.
//   chat_load --web URL --chat HOST:PORT --steps 250,1000,2000 [--messages M] [--server-pid PID] [--channel no]
//             [--tickets yes] [--first-address K] [--in-flight N (per load process, default 200)]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/chat/ChatClient.h"

using namespace engine::chat;
using Clock = std::chrono::steady_clock;

namespace {

// Signs in one pair of clients on the main thread to time messages, then forks processes that hold
// the rest of the clients online. Parent and children share only a mapped array of counters: the
// parent writes each child's target, the child writes how many of its clients are online or
// failed. Accounts are fetched before the fork, so each child takes its slice from its own copy of
// the list. The loops pump clients by calling Service and poll the flags and counters that the
// Player callbacks set. Each step waits for the load to settle, then times the pair again.
struct Account {
    std::string id, token;
};

struct Player : IChatClientListener {
    Account account;
    std::string friendId;
    std::unique_ptr<ChatClient> client;
    bool online = false, failed = false;
    std::atomic<int> received{0};
    Clock::time_point lastReceived;
    void OnDisconnected() override {
        if (!failed)
            std::fprintf(stderr, "chat_load: %s disconnected (cause %d)\n", account.id.c_str(),
                         static_cast<int>(client->DisconnectedCause()));
        failed = true;
    }
    static inline bool joinChannel = true;
    void OnConnected() override {
        if (!joinChannel) {
            client->SetOnlineStatus(ChatUserStatus::Online);
            online = true;
        } else {
            client->Subscribe({"invitationChannel"});
        }
        if (!friendId.empty()) client->AddFriends({friendId});
    }
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {
        client->SetOnlineStatus(ChatUserStatus::Online);
        online = true;
    }
    void OnPrivateMessage(const std::string&, const std::string&, const std::string&) override {
        lastReceived = Clock::now();
        ++received;
    }
    void OnStatusUpdate(const std::string&, int, bool, const std::string&) override {}
};

// One guest account over a socket of its own from `source`: crossrace-web
// allows an address a few new accounts, and all of 127/8 is this machine.
std::optional<Account> Guest(const std::string& source, int webPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(static_cast<std::uint16_t>(webPort));
    std::string reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string request =
            "POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
        }
    }
    ::close(fd);
    const auto body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos) return std::nullopt;
    auto data = nlohmann::json::parse(reply.substr(body + 4), nullptr, false);
    if (!data.is_object() || !data.contains("data")) return std::nullopt;
    return Account{data["data"].at("player_id"), data["data"].at("token")};
}

std::vector<Account> Guests(const std::string& web, int n, bool tickets, int firstAddress) {
    const int webPort = std::stoi(web.substr(web.rfind(':') + 1));
    std::vector<Account> out;
    for (int i = 0; i < n; ++i) {
        const int address = firstAddress + i / 20;  // within the web service's budget of new accounts
        const std::string source =
            "127.0." + std::to_string(1 + address / 250) + "." + std::to_string(1 + address % 250);
        auto account = Guest(source, webPort);
        if (!account) {
            std::fprintf(stderr, "chat_load: guest account %d failed\n", i);
            std::exit(1);
        }
        out.push_back(*account);
    }
    if (!tickets) return out;
    // Each signs in with a ticket, checked by the chat server alone.
    httplib::Client http(web);
    http.set_keep_alive(true);
    for (auto& account : out) {
        auto r = http.Post("/api/auth/ticket", {{"Authorization", "Bearer " + account.token}}, "", "text/plain");
        if (!r || r->status != 200) {
            std::fprintf(stderr, "chat_load: no ticket for %s\n", account.id.c_str());
            std::exit(1);
        }
        account.token = nlohmann::json::parse(r->body).at("data").at("ticket");
    }
    return out;
}

long RssKiB(int pid) {
    if (pid <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// CPU seconds the process has used.
double CpuSeconds(int pid) {
    // With no pid both readings of a step are -1, so their difference comes out as 0.
    if (pid <= 0) return -1;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Reading starts at field 3, the state; fields 14 and 15 are user and system time. At 100
    // ticks a second, 250 and 50 ticks give 3.0 seconds.
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times one-way private messages from a to b, one at a time.
std::vector<double> TimeMessages(Player& a, Player& b, int count) {
    std::vector<double> ms;
    // The first messages find caches cold; they are not counted.
    for (int i = -20; i < count; ++i) {
        const int before = b.received;
        const auto sent = Clock::now();
        a.client->SendPrivateMessage(b.account.id, "ping " + std::to_string(i));
        const auto deadline = sent + std::chrono::seconds(5);
        // Both ends live on this thread, so both are pumped here: one to send, the other to
        // receive.
        while (b.received == before && Clock::now() < deadline) {
            a.client->Service();
            b.client->Service();
        }
        if (b.received == before) {
            // A message that misses the deadline is entered as 5000 ms, so losses push the
            // percentiles up instead of dropping out of them.
            if (i >= 0) ms.push_back(5000);
            continue;
        }
        if (i >= 0) ms.push_back(std::chrono::duration<double, std::milli>(b.lastReceived - sent).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

// Needs ascending input. With 300 values, p 0.5 takes index 150 and p 0.99 index 297; the min
// keeps p = 1 inside the vector.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    std::string web, chat;
    std::vector<int> steps;
    int messages = 300, serverPid = 0;
    bool tickets = false;
    int firstAddress = 0, inFlight = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--web")
            web = v;
        else if (k == "--chat")
            chat = v;
        else if (k == "--messages")
            messages = std::stoi(v);
        else if (k == "--server-pid")
            serverPid = std::stoi(v);
        else if (k == "--channel")
            Player::joinChannel = v != "no";
        else if (k == "--tickets")
            tickets = v == "yes";
        else if (k == "--first-address")
            firstAddress = std::stoi(v);
        else if (k == "--in-flight")
            inFlight = std::stoi(v);
        else if (k == "--steps") {
            std::stringstream s(v);
            for (std::string part; std::getline(s, part, ',');) steps.push_back(std::stoi(part));
        }
    }
    if (web.empty() || chat.empty() || steps.empty()) {
        std::fprintf(stderr,
                     "usage: chat_load --web URL --chat HOST:PORT --steps N,N,... [--messages M] [--server-pid PID] "
                     "[--channel no] [--tickets yes] [--first-address K] [--in-flight N]\n");
        return 2;
    }
    std::sort(steps.begin(), steps.end());
    const int most = steps.back();
    const auto accounts = Guests(web, most + 2, tickets, firstAddress);

    auto makePlayer = [&](const Account& a, const std::string& friendId = "") {
        auto p = std::make_unique<Player>();
        p->account = a;
        p->friendId = friendId;
        p->client = MakeXmppChatClient(*p);
        p->client->Connect(chat, {a.id, a.token});
        return p;
    };
    // The two whose messages are timed, pumped on this thread.
    auto a = makePlayer(accounts[0]);
    auto b = makePlayer(accounts[1]);
    while (!(a->online && b->online)) {
        a->client->Service();
        b->client->Service();
        if (a->failed || b->failed) {
            std::fprintf(stderr, "chat_load: the timed clients could not sign in\n");
            return 1;
        }
    }
    auto reference = TimeMessages(*a, *b, messages);
    std::printf("reference: 2 clients online          message p50 %6.2f ms  p99 %6.2f ms  server RSS %ld KiB\n",
                Percentile(reference, 0.5), Percentile(reference, 0.99), RssKiB(serverPid));

    // The load lives in processes of its own (libstrophe waits with select(),
    // which takes no descriptor above 1023): each signs in its share of
    // clients, a couple of hundred in flight at most (--in-flight), and pumps them all.
    constexpr int kPerProcess = 800;
    const int processes = (most + kPerProcess - 1) / kPerProcess;
    struct Counts {
        std::atomic<int> target, online, failed;
    };
    auto* counts = static_cast<Counts*>(
        mmap(nullptr, sizeof(Counts) * processes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::vector<pid_t> children;
    for (int k = 0; k < processes; ++k) {
        new (&counts[k]) Counts{};
        const pid_t pid = fork();
        if (pid == 0) {
            Counts& mine = counts[k];
            std::vector<std::unique_ptr<Player>> load;
            const int first = k * kPerProcess;
            while (true) {
                int on = 0, off = 0;
                for (auto& p : load) {
                    p->client->Service();
                    on += p->online && !p->failed;
                    off += p->failed;
                }
                mine.online = on;
                mine.failed = off;
                const int pending = static_cast<int>(load.size()) - on - off;
                for (int room = inFlight - pending; room > 0 && static_cast<int>(load.size()) < mine.target; --room) {
                    const int i = first + static_cast<int>(load.size());
                    // Friends in a ring: everybody's presence reaches somebody.
                    load.push_back(makePlayer(accounts[2 + i], i > 0 ? accounts[1 + i].id : ""));
                }
                if (load.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        children.push_back(pid);
    }
    auto total = [&](auto field) {
        int n = 0;
        for (int k = 0; k < processes; ++k) n += (counts[k].*field).load();
        return n;
    };
    int held = 0;
    for (int step : steps) {
        const auto start = Clock::now();
        const double cpuBefore = CpuSeconds(serverPid);
        for (int k = 0; k < processes; ++k) counts[k].target = std::clamp(step - k * kPerProcess, 0, kPerProcess);
        int online = 0, failed = 0;
        while (Clock::now() - start < std::chrono::seconds(60)) {
            online = total(&Counts::online);
            failed = total(&Counts::failed);
            if (online + failed >= step) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(serverPid) - cpuBefore;
        auto timed = TimeMessages(*a, *b, messages);
        std::printf(
            "load: %5d clients online (%d failed) in %5.1f s (server CPU %4.1f s)  message p50 %6.2f ms  p99 %6.2f ms  "
            "server RSS %ld KiB\n",
            online, failed, seconds, cpu, Percentile(timed, 0.5), Percentile(timed, 0.99), RssKiB(serverPid));
        std::fflush(stdout);
        if (online == step && Percentile(timed, 0.99) < 100) held = online;
        if (online < step) break;
    }
    for (pid_t pid : children) kill(pid, SIGKILL);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    std::printf("held: %d clients online with presence, message p99 under 100 ms\n", held);
    return 0;
}
