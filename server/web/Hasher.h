#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace crossrace::web {

// Password hashing (argon2id: 64 MiB and tens of milliseconds each) on a few
// threads of its own at a lower priority than the request threads: a crowd of
// sign-ins waits for the processor, the other requests do not.
class Hasher {
  public:
    explicit Hasher(int threads);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // Runs job on a hashing thread and waits for it. False at once, with the
    // job not run, when every thread already has one: the caller says "busy"
    // rather than hold a request thread in a queue.
    bool Run(const std::function<void()>& job);

  private:
    struct Pending {
        const std::function<void()>* job;
        bool done = false;
    };
    void Loop();

    int threads_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Pending*> queue_;
    int taken_ = 0;  ///< jobs queued or running
    bool stopping_ = false;
    std::vector<std::thread> pool_;
};

}  // namespace crossrace::web
