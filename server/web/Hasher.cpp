#include "Hasher.h"

#include <sys/resource.h>
#include <unistd.h>

namespace crossrace::web {

Hasher::Hasher(int threads) : threads_(threads) {
    for (int i = 0; i < threads; ++i) pool_.emplace_back([this] { Loop(); });
}

Hasher::~Hasher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (auto& t : pool_) t.join();
}

bool Hasher::Run(const std::function<void()>& job) {
    Pending p{&job};
    std::unique_lock lock(mutex_);
    if (taken_ >= threads_ || stopping_) return false;
    ++taken_;
    queue_.push_back(&p);
    work_.notify_one();
    done_.wait(lock, [&] { return p.done; });
    return true;
}

void Hasher::Loop() {
    // On Linux a niceness set with the thread's id is the thread's own.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Pending* p = queue_.front();
        queue_.pop_front();
        lock.unlock();
        (*p->job)();
        lock.lock();
        p->done = true;
        --taken_;
        done_.notify_all();
    }
}

}  // namespace crossrace::web
