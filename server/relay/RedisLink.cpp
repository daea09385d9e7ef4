#include "RedisLink.h"

#include <hiredis/hiredis.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace crossrace::relay {

namespace {

// Jobs the loop may have queued; past it Submit refuses, so a Redis that
// hangs costs requests, never the relay's memory.
constexpr std::size_t kMaxWaitingJobs = 20000;
// A command that takes longer than this is taken as a failed link.
constexpr timeval kCommandTimeout{2, 0};
constexpr auto kReconnectPause = std::chrono::milliseconds(200);

RedisReply Convert(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::Text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            for (std::size_t i = 0; i < r->elements; ++i) out.items.push_back(Convert(r->element[i]));
            break;
        default: break;
    }
    return out;
}

redisContext* Open(const std::string& host, int port) {
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, kCommandTimeout);
    if (c && c->err) {
        redisFree(c);
        return nullptr;
    }
    return c;
}

void Append(redisContext* c, const RedisCommand& command) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (auto& a : command) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

}  // namespace

RedisLink::RedisLink(std::string host, int port, std::vector<std::string> channels)
    : host_(std::move(host)), port_(port), channels_(std::move(channels)) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    commands_ = std::thread([this] { RunCommands(); });
    if (!channels_.empty()) subscriber_ = std::thread([this] { RunSubscriber(); });
}

RedisLink::~RedisLink() {
    stop_ = true;
    wake_.notify_all();
    // The subscriber blocks in a read: ending the socket ends the read.
    if (int fd = subscriberFd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
    if (commands_.joinable()) commands_.join();
    if (subscriber_.joinable()) subscriber_.join();
    if (wakeFd_ >= 0) close(wakeFd_);
}

void RedisLink::Wake() {
    std::uint64_t one = 1;
    if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
        // Full or closed: the loop still polls on its own deadlines.
    }
}

bool RedisLink::Submit(std::uint64_t ticket, std::vector<RedisCommand> commands) {
    if (waiting_ >= kMaxWaitingJobs) return false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({ticket, std::move(commands)});
    }
    ++waiting_;
    wake_.notify_one();
    return true;
}

std::vector<RedisLink::Result> RedisLink::TakeResults() {
    std::uint64_t count = 0;
    if (wakeFd_ >= 0 && read(wakeFd_, &count, sizeof count) < 0) count = 0;  // nothing was pending
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

std::vector<RedisLink::Published> RedisLink::TakePublished(bool* resubscribed) {
    std::lock_guard lock(mutex_);
    if (resubscribed) *resubscribed = std::exchange(resubscribed_, false);
    return std::exchange(published_, {});
}

void RedisLink::RunCommands() {
    redisContext* c = nullptr;
    while (!stop_) {
        std::deque<Job> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) break;
            batch.swap(jobs_);
        }
        if (!c && (c = Open(host_, port_))) redisSetTimeout(c, kCommandTimeout);
        // Every job of the batch in one pipeline: a round trip for all.
        std::vector<Result> done;
        if (c)
            for (auto& job : batch)
                for (auto& command : job.commands) Append(c, command);
        for (auto& job : batch) {
            Result r{job.ticket, c != nullptr, {}};
            for (std::size_t i = 0; i < job.commands.size() && r.ok; ++i) {
                void* raw = nullptr;
                if (redisGetReply(c, &raw) != REDIS_OK) {
                    r.ok = false;
                    break;
                }
                r.replies.push_back(Convert(static_cast<redisReply*>(raw)));
                freeReplyObject(raw);
            }
            if (!r.ok && c) {
                // The rest of the pipeline is lost with the context.
                redisFree(c);
                c = nullptr;
            }
            done.push_back(std::move(r));
        }
        {
            std::lock_guard lock(mutex_);
            for (auto& r : done) results_.push_back(std::move(r));
        }
        Wake();
        waiting_ -= batch.size();
        if (!c) std::this_thread::sleep_for(kReconnectPause);
    }
    if (c) redisFree(c);
}

void RedisLink::RunSubscriber() {
    while (!stop_) {
        redisContext* c = Open(host_, port_);
        if (!c) {
            std::this_thread::sleep_for(kReconnectPause);
            continue;
        }
        RedisCommand subscribe{"SUBSCRIBE"};
        subscribe.insert(subscribe.end(), channels_.begin(), channels_.end());
        Append(c, subscribe);
        subscriberFd_ = c->fd;
        if (stop_) shutdown(c->fd, SHUT_RDWR);  // the destructor may have missed the fd
        std::size_t confirmed = 0;
        void* raw = nullptr;
        while (!stop_ && redisGetReply(c, &raw) == REDIS_OK) {
            auto* r = static_cast<redisReply*>(raw);
            if (r && r->type == REDIS_REPLY_ARRAY && r->elements == 3 && r->element[0]->type == REDIS_REPLY_STRING) {
                std::string kind(r->element[0]->str, r->element[0]->len);
                std::lock_guard lock(mutex_);
                if (kind == "subscribe" && ++confirmed == channels_.size()) resubscribed_ = true;
                else if (kind == "message")
                    published_.push_back({std::string(r->element[1]->str, r->element[1]->len),
                                          std::string(r->element[2]->str, r->element[2]->len)});
            }
            Wake();
            freeReplyObject(raw);
        }
        subscriberFd_ = -1;
        redisFree(c);
        if (!stop_) std::this_thread::sleep_for(kReconnectPause);
    }
}

}  // namespace crossrace::relay
