#include "Payouts.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "platform/room/wire/RelayRecord.h"

namespace crossrace::relay {

namespace wire = engine::room::wire;

namespace {

template <typename T>
std::string Joined(const std::vector<T>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ',';
        if constexpr (std::is_same_v<T, std::string>)
            out += p;
        else
            out += std::to_string(p);
    }
    return out;
}

}  // namespace

Payouts::Payouts(std::string webUrl, std::string serviceKey)
    : webUrl_(std::move(webUrl)), serviceKey_(std::move(serviceKey)), worker_([this] { Work(); }) {}

Payouts::~Payouts() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

bool Payouts::Ask(std::string match) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= kMaxPendingPayouts) return false;
        jobs_.push_back({false, std::move(match), {}, 0, std::chrono::steady_clock::now()});
    }
    wake_.notify_one();
    return true;
}

bool Payouts::Send(Report report) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= kMaxPendingPayouts) return false;
        jobs_.push_back({true, report.match, std::move(report), 0, std::chrono::steady_clock::now()});
    }
    wake_.notify_one();
    return true;
}

std::vector<Payouts::Paid> Payouts::TakeAnswers() {
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
}

std::uint64_t Payouts::Answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

void Payouts::Work() {
    httplib::Client client(webUrl_);
    client.set_keep_alive(true);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    client.set_write_timeout(5);
    std::unique_lock lock(mutex_);
    for (;;) {
        // The job due first; reports waiting for a retry do not hold up asks.
        auto next = std::min_element(jobs_.begin(), jobs_.end(), [](auto& a, auto& b) { return a.due < b.due; });
        if (stopping_) return;
        if (next == jobs_.end()) {
            wake_.wait(lock);
            continue;
        }
        if (next->due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, next->due);
            continue;
        }
        Job job = std::move(*next);
        jobs_.erase(next);
        lock.unlock();
        if (!job.report) {
            Paid answer = DoAsk(client, job.match);
            lock.lock();
            answers_.push_back(std::move(answer));
            continue;
        }
        bool done = DoReport(client, job.body);
        lock.lock();
        if (done) {
            ++answered_;
        } else if (++job.attempts < kReportAttempts) {
            job.due =
                std::chrono::steady_clock::now() + std::chrono::seconds(std::min(1 << std::min(job.attempts, 6), 60));
            jobs_.push_back(std::move(job));
        } else {
            std::fprintf(stderr, "crossrace-relay: the result of match %s was not taken; crossrace-web refunds it\n",
                         job.match.c_str());
        }
    }
}

Payouts::Paid Payouts::DoAsk(httplib::Client& client, const std::string& match) const {
    Paid p{match, false, {}, {}};
    auto reply = client.Get(("/internal/matches/" + match + "/payments").c_str(), {{"X-Service-Key", serviceKey_}});
    if (!reply || reply->status != 200) return p;
    auto body = nlohmann::json::parse(reply->body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("data") || !body["data"].is_object()) return p;
    const auto& data = body["data"];
    if (!data.contains("state") || !data["state"].is_string() || !data.contains("paid") || !data["paid"].is_array())
        return p;
    p.state = data["state"].get<std::string>();
    for (const auto& id : data["paid"])
        if (id.is_string()) p.payers.push_back(id.get<std::string>());
    p.answered = true;
    return p;
}

bool Payouts::DoReport(httplib::Client& client, const Report& r) const {
    httplib::Params form = {{"room", r.room},
                            {"stake", std::to_string(r.stake)},
                            {"seats", Joined(r.seats)},
                            {"ranking", Joined(r.ranking)},
                            {"digest", r.digest},
                            {"mode", r.mode},
                            {"points", Joined(r.points)},
                            {"record", wire::RecordForReport(r.record)}};
    auto reply =
        client.Post(("/internal/matches/" + r.match + "/result").c_str(), {{"X-Service-Key", serviceKey_}}, form);
    if (!reply) return false;
    if (reply->status == 200) return true;
    // A refusal (no such paid match, a wrong key) will not change with a retry.
    std::fprintf(stderr, "crossrace-relay: crossrace-web refused the result of match %s: %d %s\n", r.match.c_str(),
                 reply->status, reply->body.c_str());
    return reply->status < 500;
}

}  // namespace crossrace::relay
