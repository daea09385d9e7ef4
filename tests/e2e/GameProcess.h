#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// One crossrace process of a test, its standard output and error read as they
// come. It dies with the test process, and the object kills it whatever
// happens.
class GameProcess {
public:
    GameProcess(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    std::string Output() const;
    // Waits until the output holds the text; false when the time ran out or
    // the process ended without it.
    bool WaitFor(const std::string& text, double seconds);
    // Waits for the end; the exit status, -1 when a signal ended it, -2 when
    // it was still running after `seconds` (it is then killed).
    int Wait(double seconds);
    void Kill();
    pid_t pid() const { return pid_; }

private:
    bool Exited();

    pid_t pid_ = -1;
    int pidfd_ = -1;  ///< readable once the process has ended
    int status_ = -2;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  ///< more output, or its end
    bool ended_ = false;               ///< the output is closed
    std::string out_;
    std::thread reader_;
};

}  // namespace e2e
