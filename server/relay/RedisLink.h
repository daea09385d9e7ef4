#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crossrace::relay {

// One reply of Redis, as plain values.
struct RedisReply {
    enum class Type { Nil, Integer, Text, Array, Error } type = Type::Nil;
    long long integer = 0;
    std::string text;  // Text, Error, and status replies
    std::vector<RedisReply> items;

    bool IsNil() const { return type == Type::Nil; }
};

using RedisCommand = std::vector<std::string>;

// The relay's link to Redis: hiredis on two worker threads, so the relay's
// loop never waits on Redis. Commands go out in pipelines on one thread and
// their replies come back through TakeResults; the other thread listens on
// the subscribed channels. Both connect again by themselves after an error.
class RedisLink {
public:
    struct Result {
        std::uint64_t ticket = 0;
        bool ok = false;  // false: the link failed before every reply came
        std::vector<RedisReply> replies;  // one per command, in order
    };
    struct Published {
        std::string channel;
        std::string payload;
    };

    RedisLink(std::string host, int port, std::vector<std::string> channels);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // Queues commands that go out together; false when too many wait.
    bool Submit(std::uint64_t ticket, std::vector<RedisCommand> commands);
    std::vector<Result> TakeResults();
    // What arrived on the channels; `resubscribed` says a (new) subscription
    // started since the last call, so what was published meanwhile is lost.
    std::vector<Published> TakePublished(bool* resubscribed);

    // Jobs waiting or in flight, for the relay's own back-pressure.
    std::size_t Waiting() const { return waiting_; }
    // Readable when results or messages are waiting, so the relay's loop
    // can sleep in one poll on its sockets and this; Take* clears it.
    int WakeFd() const { return wakeFd_; }

private:
    struct Job {
        std::uint64_t ticket;
        std::vector<RedisCommand> commands;
    };
    void RunCommands();
    void RunSubscriber();
    void Wake();

    std::string host_;
    int port_;
    std::vector<std::string> channels_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> waiting_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    std::vector<Published> published_;
    bool resubscribed_ = false;
    std::atomic<int> subscriberFd_{-1};
    int wakeFd_ = -1;

    std::thread commands_;
    std::thread subscriber_;
};

}  // namespace crossrace::relay
