#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A service started as its own process for a test. It is ready once it has
// printed its "... listening on ADDRESS" line; the object stops it (SIGTERM,
// then SIGKILL) whatever happens, and the child dies with the test process.
class ServerProcess {
public:
    // env: extra environment entries ("NAME=value").
    ServerProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return !address_.empty(); }
    const std::string& address() const { return address_; }  ///< as printed, e.g. http://127.0.0.1:41234
    int port() const;
    pid_t pid() const { return pid_; }

    // Sends the signal and waits for the process to end; returns its exit
    // status, or -1 when a signal ended it.
    int Stop(int signal);

    std::string Output() const;  ///< standard output so far

private:
    pid_t pid_ = -1;
    std::string address_;
    mutable std::mutex mutex_;
    std::string out_;
    std::thread reader_;
};

}  // namespace testing_support
