/*
 * Runs a child with standard output and error merged into one pipe, which a reader thread collects
 * into out_ under mutex_. WaitFor and Wait poll Exited, which reaps the child without blocking and
 * stores its result in status_. There -2 means not reaped yet, and Kill checks this first, so an
 * id already given back is not signalled.
 */
#include "e2e/GameProcess.h"

#include "common/ChildProcess.h"

#include <signal.h>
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
    pid_ = testing_support::StartChild(program, args, env, out[1], out[1]);
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    reader_ = std::thread([this, fd = out[0]] { testing_support::DrainInto(fd, mutex_, out_); });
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
    // pid_ keeps its value after the end, so status_ is what tells that the child was reaped.
    if (status_ != -2) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool GameProcess::WaitFor(const std::string& text, double seconds) {
    auto end = After(seconds);
    while (Clock::now() < end) {
        // Searches everything printed since the start, so text that came before this call matches
        // at once.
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
            // Kill has replaced the -2 in status_, so the timeout is returned as a literal; a
            // later Wait gives the stored status.
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Joined so that Output is complete once Wait returns.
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
