#include "WriteBatcher.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace crossrace::web {

// thread_ is declared last in the class, so the mutex, the conditions and the queue exist before
// Loop can touch them.
WriteBatcher::WriteBatcher(sqlite3* db) : db_(db), thread_([this] { Loop(); }) {}

WriteBatcher::~WriteBatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    thread_.join();
}

bool WriteBatcher::Run(Job job) {
    Ticket ticket;
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    queue_.push_back({std::move(job), &ticket});
    work_.notify_one();
    done_.wait(lock, [&] { return ticket.done; });
    return ticket.result;
}

std::size_t WriteBatcher::Waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool WriteBatcher::Exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "crossrace-web: %s failed: %s\n", sql, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

void WriteBatcher::Loop() {
    std::vector<Pending> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            // The wait also ends on stopping_, so an empty queue here means shutdown; jobs still
            // queued are run first.
            if (queue_.empty()) return;
            // Everything queued while the last commit was flushing goes in this one.
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }

        bool committed = Exec("BEGIN IMMEDIATE");
        std::vector<bool> ok(batch.size(), false);
        if (committed) {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (!Exec("SAVEPOINT job")) {
                    committed = false;
                    break;
                }
                try {
                    ok[i] = batch[i].job(db_);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "crossrace-web: a write failed: %s\n", e.what());
                    ok[i] = false;
                }
                // ROLLBACK TO undoes the job's changes but leaves the savepoint open, so RELEASE
                // has to follow for a failed job too.
                if (!ok[i] && !Exec("ROLLBACK TO job")) {
                    committed = false;
                    break;
                }
                if (!Exec("RELEASE job")) {
                    committed = false;
                    break;
                }
            }
            if (committed) committed = Exec("COMMIT");
            if (!committed) Exec("ROLLBACK");
        }

        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                // With ok true, false, true, a good commit gives the three callers just that; a
                // failed one tells all of them false.
                batch[i].ticket->result = committed && ok[i];
                batch[i].ticket->done = true;
            }
        }
        done_.notify_all();
        batch.clear();
    }
}

}  // namespace crossrace::web
