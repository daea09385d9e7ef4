#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace relay_test {

// A UDP forwarder on loopback that holds every datagram, each way, for
// `delay` +- `jitter` seconds (seeded, so datagrams also overtake each other),
// to try the client and the relay over a slow link. Runs on its own thread
// until destroyed.
class DelayProxy {
public:
    DelayProxy(std::uint16_t relayPort, double delay, double jitter, unsigned seed = 1);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // Where clients connect instead of the relay.
    std::uint16_t port() const { return port_; }

private:
    struct Held {
        int socket;
        sockaddr_in to;
        std::vector<std::uint8_t> bytes;
    };
    struct Client {
        sockaddr_in address;
        int upstream;  // its own socket towards the relay, so the relay tells the clients apart
    };
    void Run();
    void Hold(int socket, const sockaddr_in& to, const std::uint8_t* data, std::size_t size, double now);

    int front_ = -1;
    std::uint16_t port_ = 0;
    sockaddr_in relay_{};
    double delay_;
    double jitter_;
    std::mt19937 random_;
    std::vector<Client> clients_;
    std::multimap<double, Held> held_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace relay_test
