// Attacks on the connection handling, each bounded in count and time, sent
// to loopback only, while a normal client measures its own answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "WebFixture.h"

using namespace web_testing;

namespace {

using Clock = std::chrono::steady_clock;

// A raw connection from a chosen loopback address: the attacker is
// 127.0.0.2, the normal client 127.0.0.1, so per-address limits show apart.
class Raw {
public:
    Raw(int port, const char* from = "127.0.0.2") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() { ::close(fd_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool Send(std::string_view bytes) {
        return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the server closes, or what came within the wait.
    std::string ReadAll(int waitMs = 5000) {
        std::string out;
        char buf[4096];
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, waitMs) == 1) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // True once the server has closed its side (or reset).
    bool Closed(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

int StatusOf(const std::string& reply) {
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
    return std::stoi(reply.substr(9, 3));
}

// The normal client: kept-alive balance reads, each timed.
struct Latency {
    std::vector<double> ms;
    int failed = 0;
    double P99() {
        if (ms.empty()) return 1e9;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
};

Latency Measure(int port, const Account& who, int count) {
    Latency l;
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(10, 0);
    for (int i = 0; i < count; ++i) {
        auto t0 = Clock::now();
        auto r = client.Get("/api/players/balance", {{"Authorization", "Bearer " + who.token}});
        if (!r || r->status != 200) {
            ++l.failed;
            continue;
        }
        l.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return l;
}

long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Connections that drip a header that never ends, a byte per connection
// every 50 ms, until the attack stops.
class Drippers {
public:
    Drippers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            conns_.push_back(std::make_unique<Raw>(port));
            conns_.back()->Send("POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nX-Pad: ");
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                for (auto& c : conns_) c->Send("a");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~Drippers() {
        stop_ = true;
        thread_.join();
    }

private:
    std::vector<std::unique_ptr<Raw>> conns_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

// 200 connections that drip their headers, and 200 honest kept-alive ones
// that sit idle, leave the service to everyone else: each of them holds no
// request thread.
TEST_F(WebTest, HeldConnectionsDoNotStopOthers) {
    Account a = Guest();
    Drippers slow(server_->port(), 200);
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<httplib::Client>("127.0.0.1", server_->port()));
        idle.back()->set_keep_alive(true);
        ASSERT_TRUE(idle.back()->Get("/banners/1.png")) << i;
    }
    Latency l = Measure(server_->port(), a, 200);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), 50.0);
}

// One address gets its share of connections; past it, its new connections
// are closed at once and other addresses are still served.
TEST_F(WebTest, OneAddressHoldsAtMostItsShare) {
    Start({"--max-per-address", "8"});
    Account a = Guest();
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 8; ++i) held.push_back(std::make_unique<Raw>(server_->port()));
    Raw extra(server_->port());
    EXPECT_TRUE(extra.Closed(5000));
    EXPECT_FALSE(held.front()->Closed(0));
    Latency l = Measure(server_->port(), a, 20);
    EXPECT_EQ(l.failed, 0);
}

// Headers are held to the connection's memory: a flood of header lines is
// cut off with 431, and the service neither grows nor slows down.
TEST_F(WebTest, HeaderFloodIsCutOffAndCostsNoMemory) {
    Account a = Guest();
    long before = RssKiB(server_->pid());
    std::vector<std::thread> flooders;
    std::atomic<int> refused{0};
    for (int t = 0; t < 12; ++t) {
        flooders.emplace_back([&] {
            Raw c(server_->port());
            c.Send("GET /banners/1.png HTTP/1.1\r\nHost: x\r\n");
            std::string lines;
            for (int i = 0; i < 1000; ++i) lines += "X-Flood: " + std::to_string(i) + "\r\n";
            // A million lines at most; the server stops reading long before.
            for (int i = 0; i < 1000 && c.Send(lines); ++i) {
            }
            if (StatusOf(c.ReadAll()) == 431) ++refused;
        });
    }
    Latency l = Measure(server_->port(), a, 100);
    for (auto& f : flooders) f.join();
    EXPECT_EQ(refused, 12);
    EXPECT_EQ(l.failed, 0);
    EXPECT_LT(l.P99(), 50.0);
    EXPECT_LT(RssKiB(server_->pid()) - before, 16 * 1024) << "KiB grown";
}

// Framing that two readers could read two ways is refused, not guessed at.
TEST_F(WebTest, AmbiguousFramingIsRefused) {
    struct Case {
        const char* name;
        std::string headers;
        int status;
    };
    const std::string body = "name=abcdefgh";
    const Case cases[] = {
        {"exponent length", "Content-Length: 1e3\r\n", 400},
        {"signed length", "Content-Length: +13\r\n", 400},
        {"two lengths", "Content-Length: 4\r\nContent-Length: 13\r\n", 400},
        {"length and chunks", "Content-Length: 13\r\nTransfer-Encoding: chunked\r\n", 400},
        {"unknown coding", "Transfer-Encoding: gzip\r\n", 400},
        {"over the bound", "Content-Length: 99999999\r\n", 413},
        {"multipart form", "Content-Length: 13\r\nContent-Type: multipart/form-data; boundary=b\r\n", 415},
        {"plain length", "Content-Length: 13\r\n", 200},
    };
    for (const Case& c : cases) {
        Raw conn(server_->port(), "127.0.0.1");
        conn.Send("POST /api/accounts/guest HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + c.headers + "\r\n" + body);
        EXPECT_EQ(StatusOf(conn.ReadAll()), c.status) << c.name;
    }
}

// A stop ends the process at once, however many peers are still dripping.
TEST_F(WebTest, StopFinishesWithSlowClientsConnected) {
    Drippers slow(server_->port(), 64);
    ASSERT_EQ(Get("/banners/1.png").status, 200);
    EXPECT_EQ(server_->Stop(SIGTERM), 0) << "it had to be killed";
}
