#include "DelayProxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "RelayHarness.h"

namespace relay_test {

namespace {
// Datagrams held at once; past it they are dropped, as a full link would.
constexpr std::size_t kMaxHeld = 20000;

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int OpenSocket() {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in any = Loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any);
    return s;
}
}  // namespace

DelayProxy::DelayProxy(std::uint16_t relayPort, double delay, double jitter, unsigned seed)
    : relay_(Loopback(relayPort)), delay_(delay), jitter_(jitter), random_(seed) {
    front_ = OpenSocket();
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(front_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { Run(); });
}

DelayProxy::~DelayProxy() {
    stop_ = true;
    thread_.join();
    close(front_);
    for (auto& c : clients_) close(c.upstream);
}

void DelayProxy::Hold(int socket, const sockaddr_in& to, const std::uint8_t* data, std::size_t size, double now) {
    if (held_.size() >= kMaxHeld) return;
    double wait = std::max(0.0, std::uniform_real_distribution<double>(delay_ - jitter_, delay_ + jitter_)(random_));
    held_.emplace(now + wait, Held{socket, to, std::vector<std::uint8_t>(data, data + size)});
}

void DelayProxy::Run() {
    std::uint8_t buffer[65536];
    while (!stop_) {
        std::vector<pollfd> fds{{front_, POLLIN, 0}};
        for (auto& c : clients_) fds.push_back({c.upstream, POLLIN, 0});
        poll(fds.data(), fds.size(), 1);
        double now = Now();
        // Client to relay: each client address gets its own way out.
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n;
        while ((n = recvfrom(front_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length)) >= 0) {
            auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) {
                return c.address.sin_port == from.sin_port && c.address.sin_addr.s_addr == from.sin_addr.s_addr;
            });
            if (it == clients_.end()) it = clients_.insert(clients_.end(), Client{from, OpenSocket()});
            Hold(it->upstream, relay_, buffer, std::size_t(n), now);
            length = sizeof from;
        }
        // Relay to client, through the front socket.
        for (auto& c : clients_)
            while ((n = recv(c.upstream, buffer, sizeof buffer, 0)) >= 0)
                Hold(front_, c.address, buffer, std::size_t(n), now);
        while (!held_.empty() && held_.begin()->first <= now) {
            auto& h = held_.begin()->second;
            sendto(h.socket, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&h.to), sizeof h.to);
            held_.erase(held_.begin());
        }
    }
}

}  // namespace relay_test
