#include "e2e/GameProcess.h"

#include "common/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace e2e {

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

GameProcess::GameProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = testing_support::StartChild(program, args, env, out[1], out[1]);
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    reader_ = std::thread([this, fd = out[0]] {
        testing_support::DrainInto(fd, mutex_, out_, &changed_);
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    });
}

GameProcess::~GameProcess() {
    Kill();
    if (reader_.joinable()) reader_.join();
    if (pidfd_ >= 0) ::close(pidfd_);
}

std::string GameProcess::Output() const {
    std::lock_guard lock(mutex_);
    return out_;
}

bool GameProcess::Exited() {
    if (pid_ <= 0) return true;
    // pid_ keeps its value after the end, so status_ is what tells that the child was reaped.
    if (status_ != -2) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool GameProcess::WaitFor(const std::string& text, double seconds) {
    // The output closes as the process ends, after the last it wrote.
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, After(seconds), [&] { return ended_ || out_.find(text) != std::string::npos; });
    return out_.find(text) != std::string::npos;
}

int GameProcess::Wait(double seconds) {
    auto end = After(seconds);
    if (pidfd_ >= 0) {
        pollfd ended{pidfd_, POLLIN, 0};
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (::poll(&ended, 1, static_cast<int>(left > 0 ? left : 0)) >= 0 || errno != EINTR) break;
        }
    } else {
        // Without a process descriptor, the output's end stands for the process's.
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, end, [&] { return ended_; });
    }
    if (!Exited()) {
        Kill();
        return -2;
    }
    if (reader_.joinable()) reader_.join();
    return status_;
}

void GameProcess::Kill() {
    if (Exited()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = -1;
}

}  // namespace e2e
