#include "common/RedisServer.h"

#include <hiredis/hiredis.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "common/ChildProcess.h"
#include "common/FreePort.h"

namespace testing_support {

namespace {

std::string Text(const redisReply* r) {
    if (!r) return "(no reply)";
    switch (r->type) {
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS: return std::string(r->str, r->len);
        case REDIS_REPLY_ERROR: return "ERR " + std::string(r->str, r->len);
        case REDIS_REPLY_INTEGER: return std::to_string(r->integer);
        case REDIS_REPLY_NIL: return "(nil)";
        case REDIS_REPLY_ARRAY: {
            std::string out;
            for (std::size_t i = 0; i < r->elements; ++i) out += (i ? "\n" : "") + Text(r->element[i]);
            return out;
        }
        default: return "";
    }
}

}  // namespace

RedisServer::RedisServer() {
    // A free port may be taken between the asking and the binding: try again.
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
        port_ = FreeTcpPort();
        pid_ = StartChild("/usr/bin/redis-server",
                          {"--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_.path(), "--save", "",
                           "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning", "--logfile",
                           dir_.File("redis.log")},
                          {}, -1, -1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            if (Command({"PING"}) == "PONG") {
                ready_ = true;
                break;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;  // it could not start (the port went meanwhile)
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ready_ && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
}

RedisServer::~RedisServer() {
    if (pid_ > 0) StopChild(pid_, SIGTERM);
}

std::string RedisServer::Command(const std::vector<std::string>& args) const {
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, timeval{1, 0});
    if (!c || c->err) {
        if (c) redisFree(c);
        return "(no connection)";
    }
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (auto& a : args) argv.push_back(a.c_str()), lengths.push_back(a.size());
    auto* reply = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    std::string out = Text(reply);
    if (reply) freeReplyObject(reply);
    redisFree(c);
    return out;
}

}  // namespace testing_support
