#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace crossrace::web {

// The one writer. Callers hand it jobs from any thread; its thread runs every
// job queued so far inside one BEGIN IMMEDIATE transaction (each job under its
// own savepoint, so a failed job undoes only itself), commits once, and only
// then lets the callers go on. Grouping commits across requests is what lets a
// durable write cost a fraction of a disk flush.
class WriteBatcher {
public:
    // A job returns false to undo what it changed; its caller then hears false.
    using Job = std::function<bool(sqlite3*)>;

    explicit WriteBatcher(sqlite3* db);  ///< the connection stays the caller's
    ~WriteBatcher();                     ///< runs what is queued, then stops
    WriteBatcher(const WriteBatcher&) = delete;
    WriteBatcher& operator=(const WriteBatcher&) = delete;

    // Blocks until the job's transaction is committed (true) or has failed.
    bool Run(Job job);

    std::size_t Waiting() const;  ///< jobs queued that the writer has not taken yet

    static constexpr std::size_t kMaxBatch = 2048;  ///< bounds one transaction's size and wait

private:
    struct Ticket {
        bool done = false;
        bool result = false;
    };
    struct Pending {
        Job job;
        Ticket* ticket;  ///< lives on the caller's stack until done
    };

    void Loop();
    bool Exec(const char* sql);

    sqlite3* db_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace crossrace::web
