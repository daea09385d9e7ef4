#include "common/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace testing_support {

namespace {

// Binds a TCP socket on loopback to `port` (0: the kernel picks); the port
// bound, or -1.
int TryBind(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof addr;
    int bound = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        bound = ntohs(addr.sin_port);
    close(fd);
    return bound;
}

}  // namespace

// Picked below Linux's ephemeral range (32768 and up): a port the kernel hands
// out for bind(0) is also what it gives the next outgoing connection of any
// test running beside this one, which then holds it when the server binds.
int FreeTcpPort() {
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 32767);
    for (int i = 0; i < 200; ++i)
        if (int port = TryBind(below(pick)); port > 0) return port;
    return TryBind(0);
}

}  // namespace testing_support
