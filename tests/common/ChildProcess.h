#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Forks and execs a program for a test. Its standard output goes to out_fd and
// its standard error to err_fd (-1 leaves it as the test's own); env holds
// extra entries ("NAME=value"). The child dies with the test process, even
// when the test itself is killed. Returns the pid, or -1 when fork failed.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, int out_fd, int err_fd);

// Sends the child `signal` and waits for it; one that has not ended within
// five seconds is killed. Its exit status, or -1 when it did not exit.
int StopChild(pid_t pid, int signal);

// Reads fd until its end into `into` under `mutex`, then closes it; `grown`,
// when given, is notified after each piece.
void DrainInto(int fd, std::mutex& mutex, std::string& into, std::condition_variable* grown = nullptr);

}  // namespace testing_support
