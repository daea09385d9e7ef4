#include "common/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testing_support {

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, int out_fd, int err_fd) {
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come, so the child exits
    // itself.
    if (::getppid() != parent) ::_exit(127);
    if (out_fd >= 0) ::dup2(out_fd, 1);
    if (err_fd >= 0) ::dup2(err_fd, 2);
    // Every other descriptor the test opened stays out of the child.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // putenv keeps the pointer rather than a copy; env stays alive until execv.
    for (auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

void DrainInto(int fd, std::mutex& mutex, std::string& into, std::condition_variable* grown) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        {
            std::lock_guard lock(mutex);
            into.append(buf, static_cast<std::size_t>(n));
        }
        if (grown) grown->notify_all();
    }
    ::close(fd);
}

int StopChild(pid_t pid, int signal) {
    ::kill(pid, signal);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
