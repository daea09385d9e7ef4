#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sodium.h>

namespace httplib {
class Client;
}

namespace crossrace::relay {

constexpr std::size_t kMaxPendingPayouts = 4096;  ///< queued asks and reports; past it a report waits for the refund
constexpr int kReportAttempts = 20;               ///< then crossrace-web's refund after its grace takes over

// Talks to crossrace-web about paid matches on a worker thread, so the
// relay's loop never waits: who has paid for a match, and its result.
// Every request carries the service key.
class Payouts {
public:
    struct Report {
        std::string match;  // the commitment, the match's id on crossrace-web
        std::string room;
        std::int64_t stake = 0;
        std::vector<std::string> seats;  // user ids in the shared order
        std::vector<int> ranking;        // empty: ended without a result, refund
        std::string digest;              // SHA-256 of the record, hex
        std::string mode;
        std::vector<int> points;  // by seat
        std::string record;       // wire/RelayRecord.h; empty when it grew past its bound; sent deflated
    };
    struct Paid {
        std::string match;
        bool answered = false;  // false: the service could not be asked
        std::string state;      // "unpaid", "open", "settled", "refunded"
        std::vector<std::string> payers;
    };

    Payouts(std::string webUrl, std::string serviceKey);
    ~Payouts();
    Payouts(const Payouts&) = delete;
    Payouts& operator=(const Payouts&) = delete;

    // False when kMaxPendingPayouts are already waiting.
    bool Ask(std::string match);
    // Sent again with a growing pause until the service takes or refuses it.
    bool Send(Report report);
    std::vector<Paid> TakeAnswers();
    // Reports the service has answered, taken or refused.
    std::uint64_t Answered() const;

private:
    struct Job {
        bool report = false;
        std::string match;
        Report body;
        int attempts = 0;
        std::chrono::steady_clock::time_point due{};
    };
    void Work();
    Paid DoAsk(httplib::Client& client, const std::string& match) const;
    bool DoReport(httplib::Client& client, const Report& r) const;  // false: try again later

    std::string webUrl_;
    std::string serviceKey_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Paid> answers_;
    std::uint64_t answered_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// A refereed room from its seats to its report (paid rooms wait for the stakes).
struct PaidMatch {
    Payouts::Report report;
    std::vector<std::string> people;  // the seats that must pay: not the computer's
    double payBy = 0;                 // real time
    double askAt = 0;
    bool asking = false;
    bool paid = false;                // free matches from the start
    crypto_hash_sha256_state digest;  // of the whole record, kept past its bound
    bool recordFull = false;
};

}  // namespace crossrace::relay
