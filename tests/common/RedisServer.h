#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/TempDir.h"

namespace testing_support {

// Debian's redis-server for a test: on a free loopback port, its files in a
// temporary folder, nothing kept on disk. Ready when the constructor returns
// (it answers PING); stopped whatever happens, and dies with the test process.
class RedisServer {
public:
    RedisServer();
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // One command, its reply as text: a string, a number, "(nil)", an error
    // as "ERR ...", an array's items one per line.
    std::string Command(const std::vector<std::string>& args) const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};

}  // namespace testing_support
