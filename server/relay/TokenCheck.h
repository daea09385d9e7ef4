#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Identity.h"

namespace httplib {
class Client;
}

namespace crossrace::relay {

// Asks crossrace-web's token check (GET /api/auth/check with the bearer
// token) on worker threads, so the relay's loop never waits for it. The loop
// submits tickets and collects the answers with TakeResults.
class TokenCheck {
public:
    enum class Outcome { Accepted, Refused, Unavailable };
    struct Result {
        std::uint64_t ticket = 0;
        Outcome outcome = Outcome::Unavailable;
        Identity who;  // when accepted
    };

    TokenCheck(std::string webUrl, int workers);
    ~TokenCheck();
    TokenCheck(const TokenCheck&) = delete;
    TokenCheck& operator=(const TokenCheck&) = delete;

    // Queues a check; false when kMaxPendingTokenChecks are already waiting.
    bool Submit(std::uint64_t ticket, std::string token);
    std::vector<Result> TakeResults();

private:
    struct Job {
        std::uint64_t ticket;
        std::string token;
    };
    void Work();
    Result Check(httplib::Client& client, const Job& job) const;

    std::string webUrl_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t inFlight_ = 0;
    std::vector<Result> results_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace crossrace::relay
