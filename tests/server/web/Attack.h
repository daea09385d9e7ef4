#pragma once

// Tools of the attack tests: raw connections from a chosen loopback
// address, and the normal client that times its answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "WebFixture.h"

namespace web_testing {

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
        return connected_ &&
               ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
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

inline int StatusOf(const std::string& reply) {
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

inline Latency Measure(int port, const Account& who, int count) {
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

// The p99 a normal client must keep while an attack runs: 500 ms, or five
// times what it measured just before the attack on a machine that is slower
// or busier than that. The faults these tests catch cost seconds; a shared
// machine's noise under a password-hashing flood reaches a few hundred ms.
inline double LatencyBound(int port, const Account& who) {
    Latency quiet = Measure(port, who, 50);
    return std::max(500.0, 5 * quiet.P99());
}

inline long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// One request on a connection of its own from an address; the whole reply.
inline std::string RawPost(int port, const char* from, const std::string& path, const std::string& body,
                           const std::string& token = "") {
    Raw c(port, from);
    std::string head = "POST " + path +
                       " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n";
    if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
    c.Send(head + "\r\n" + body);
    return c.ReadAll();
}

}  // namespace web_testing
