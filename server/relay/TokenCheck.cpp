/*
 * Checks tokens over HTTP on a pool of worker threads. Submit queues a job, a worker takes it and
 * asks the web server without holding the lock, and the answer waits in results_ for TakeResults.
 * mutex_ guards both queues, inFlight_ and stopping_. Answers arrive in the order the checks
 * finish, so the caller matches them by ticket.
 */
#include "TokenCheck.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/room/wire/Limits.h"

namespace crossrace::relay {

TokenCheck::TokenCheck(std::string webUrl, int workers) : webUrl_(std::move(webUrl)) {
    // At least one worker, or queued jobs would never be answered.
    for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

TokenCheck::~TokenCheck() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for requests under way; jobs still queued are dropped.
    for (auto& t : workers_) t.join();
}

bool TokenCheck::Submit(std::uint64_t ticket, std::string token) {
    {
        std::lock_guard lock(mutex_);
        // Jobs already taken by workers count towards the limit too.
        if (jobs_.size() + inFlight_ >= engine::room::wire::kMaxPendingTokenChecks) return false;
        jobs_.push_back({ticket, std::move(token)});
    }
    wake_.notify_one();
    return true;
}

std::vector<TokenCheck::Result> TokenCheck::TakeResults() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void TokenCheck::Work() {
    // One kept-alive connection per worker: a burst of sign-ins costs no
    // handshake each.
    httplib::Client client(webUrl_);
    client.set_keep_alive(true);
    client.set_connection_timeout(2);
    client.set_read_timeout(3);
    client.set_write_timeout(3);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++inFlight_;
        }
        // Runs unlocked, so a slow reply holds up neither Submit nor the other workers.
        Result r = Check(client, job);
        std::lock_guard lock(mutex_);
        --inFlight_;
        results_.push_back(std::move(r));
    }
}

TokenCheck::Result TokenCheck::Check(httplib::Client& client, const Job& job) const {
    Result r{job.ticket, Outcome::Unavailable, {}};
    auto reply = client.Get("/api/auth/check", {{"Authorization", "Bearer " + job.token}});
    // Only a 401 refuses the token; no reply, another status or a malformed body stays
    // Unavailable.
    if (!reply) return r;
    if (reply->status == 401) {
        r.outcome = Outcome::Refused;
        return r;
    }
    if (reply->status != 200) return r;
    // The false turns parse exceptions off; one escaping a worker thread would end the process.
    auto body = nlohmann::json::parse(reply->body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("data") || !body["data"].is_object()) return r;
    const auto& data = body["data"];
    if (!data.contains("player_id") || !data["player_id"].is_string() || !data.contains("name") ||
        !data["name"].is_string())
        return r;
    Identity who{data["player_id"].get<std::string>(), data["name"].get<std::string>()};
    // An answer outside the contract is no identity to hand to other players.
    if (!IsPlayerId(who.playerId) || !IsDisplayName(who.name)) return r;
    r.outcome = Outcome::Accepted;
    r.who = std::move(who);
    return r;
}

}  // namespace crossrace::relay
