// The floor for the relay's benchmark: ENet hosts that hand every packet to
// the other three peers of its group of four, unread. What the relay costs
// beyond this is the protocol, the rooms and the checks.
#include <enet/enet.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {
volatile std::sig_atomic_t stop = 0;
void Stop(int) { stop = 1; }

struct Host {
    ENetHost* host = nullptr;
    std::vector<std::vector<ENetPeer*>> groups;  // by connection order, fours
    std::size_t connected = 0;
};
}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:0";
    int ports = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--listen") listen = argv[i + 1];
        else if (a == "--ports") ports = std::stoi(argv[i + 1]);
    }
    enet_initialize();
    auto colon = listen.rfind(':');
    ENetAddress address{};
    enet_address_set_host_ip(&address, listen.substr(0, colon).c_str());
    int base = std::stoi(listen.substr(colon + 1));
    std::vector<Host> hosts(static_cast<size_t>(ports));
    for (int i = 0; i < ports; ++i) {
        address.port = static_cast<enet_uint16>(i == 0 ? base : base + i);
        hosts[i].host = enet_host_create(&address, 4000, 2, 0, 0);
        if (!hosts[i].host) {
            std::fprintf(stderr, "bare forwarder: cannot listen on port %d\n", address.port);
            return 1;
        }
        hosts[i].host->duplicatePeers = 4000;
        // The relay's socket buffers, so both lose the same to bursts.
        enet_socket_set_option(hosts[i].host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
        enet_socket_set_option(hosts[i].host->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
        if (i == 0) base = hosts[i].host->address.port;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::printf("bare forwarder listening on %s:%d\n", listen.substr(0, colon).c_str(), base);
    std::fflush(stdout);

    std::vector<pollfd> fds;
    for (auto& h : hosts) fds.push_back({h.host->socket, POLLIN, 0});
    while (!stop) {
        poll(fds.data(), fds.size(), 10);
        for (auto& h : hosts) {
            ENetEvent e;
            // As the relay does: service, take the queued events, and service
            // again only after a connect or disconnect cut ENet's reading short.
            while (enet_host_service(h.host, &e, 0) > 0) {
                bool cutShort = e.type == ENET_EVENT_TYPE_CONNECT || e.type == ENET_EVENT_TYPE_DISCONNECT;
                do {
                    if (e.type == ENET_EVENT_TYPE_CONNECT) {
                        std::size_t g = h.connected++ / 4;
                        if (g >= h.groups.size()) h.groups.resize(g + 1);
                        h.groups[g].push_back(e.peer);
                        e.peer->data = reinterpret_cast<void*>(g + 1);
                    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                        auto g = reinterpret_cast<std::size_t>(e.peer->data);
                        if (g)
                            for (ENetPeer* p : h.groups[g - 1])
                                if (p != e.peer) enet_peer_send(p, e.channelID, e.packet);
                        if (e.packet->referenceCount == 0) enet_packet_destroy(e.packet);
                    }
                } while (enet_host_check_events(h.host, &e) > 0);
                if (!cutShort) break;
            }
        }
        for (auto& h : hosts) enet_host_flush(h.host);
    }
    for (auto& h : hosts) enet_host_destroy(h.host);
    return 0;
}
