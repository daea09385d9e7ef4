#pragma once

#include <sys/types.h>

#include <string>

#include "common/TempDir.h"

namespace testing_support {

// A PostgreSQL server of its own for a test: Debian's binaries, a fresh
// cluster in a temporary folder (fsync off), a free loopback port and its
// unix socket in that folder. Stopped, and its folder removed, whatever
// happens; it dies with the test process too.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }  ///< why it is not ready
    std::string Url() const;                              ///< of the test's database

    // The first column of the one row of a query, or -1.
    long long Scalar(const std::string& sql) const;

    // Ends the server at once, as a crash would (SIGKILL); Start brings it
    // back on the same port and data.
    void Kill();
    bool Start();
    bool running() const { return pid_ > 0; }

private:
    bool Launch();  ///< false with pid_ -1 when it ended as it started
    void Stop();

    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string error_;
};

}  // namespace testing_support
