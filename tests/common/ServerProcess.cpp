#include "common/ServerProcess.h"

#include "common/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace testing_support {

namespace {
constexpr auto kStartTimeout = std::chrono::seconds(20);
}  // namespace

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = StartChild(program, args, env, out[1], -1);
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    reader_ = std::thread([this, fd = out[0]] { DrainInto(fd, mutex_, out_); });

    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            constexpr std::string_view kMark = "listening on ";
            std::size_t at = out_.find(kMark);
            std::size_t end = at == std::string::npos ? at : out_.find('\n', at);
            if (end != std::string::npos) {
                address_ = out_.substr(at + kMark.size(), end - at - kMark.size());
                return;
            }
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Already reaped, so the id may be reused; -1 keeps Stop from signalling it.
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess() {
    Stop(SIGTERM);
    if (reader_.joinable()) reader_.join();
}

int ServerProcess::port() const {
    std::size_t colon = address_.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(address_.c_str() + colon + 1);
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    int status = StopChild(pid_, signal);
    pid_ = -1;
    return status;
}

std::string ServerProcess::Output() const {
    std::lock_guard lock(mutex_);
    return out_;
}

}  // namespace testing_support
