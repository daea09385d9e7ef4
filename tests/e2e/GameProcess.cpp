#include "e2e/GameProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        for (auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    reader_ = std::thread([this, fd = out[0]] {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            out_.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
    });
}

GameProcess::~GameProcess() {
    Kill();
    if (reader_.joinable()) reader_.join();
}

std::string GameProcess::Output() const {
    std::lock_guard lock(mutex_);
    return out_;
}

bool GameProcess::Exited() {
    if (pid_ <= 0) return true;
    if (status_ != -2) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool GameProcess::WaitFor(const std::string& text, double seconds) {
    auto end = After(seconds);
    while (Clock::now() < end) {
        if (Output().find(text) != std::string::npos) return true;
        if (Exited()) {
            // What it wrote last may still be on its way through the pipe.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return Output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int GameProcess::Wait(double seconds) {
    auto end = After(seconds);
    while (!Exited()) {
        if (Clock::now() >= end) {
            Kill();
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
