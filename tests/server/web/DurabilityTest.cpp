#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "WebFixture.h"

using namespace web_testing;

// A debit is answered only once it is committed, so a kill cannot lose one.
// A kill between the commit and the reply can lose the reply: those
// registrations are sent again with their request ids, as the game does, and
// each is debited exactly once.
TEST_F(WebTest, KilledDuringABurstLosesNoAnsweredDebitAndAddsNone) {
    const long long start = 1'000'000;
    Start({"--starting-balance", std::to_string(start)});
    Account a = Guest();

    std::atomic<int> answered{0}, other{0};
    std::mutex mutex;
    std::vector<std::string> unanswered;
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", server_->port());
            client.set_read_timeout(10, 0);
            for (int n = 0;; ++n) {
                std::string id = "burst-" + std::to_string(t) + "-" + std::to_string(n);
                auto r = client.Post("/api/tournament/registration", {{"Authorization", "Bearer " + a.token}},
                                     EncodeForm({{"player_id", a.playerId},
                                                 {"play_amount", "1"},
                                                 {"use_of", "register"},
                                                 {"notes", "burst"},
                                                 {"request_id", id}}),
                                     "application/x-www-form-urlencoded");
                if (!r) {
                    std::lock_guard lock(mutex);
                    unanswered.push_back(id);
                    return;
                }
                (r->status == 200 ? answered : other)++;
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answered < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server_->Stop(SIGKILL);
    for (auto& s : senders) s.join();
    ASSERT_GT(answered, 0);
    EXPECT_EQ(other, 0);

    Restart();
    long long balance = Balance(a);
    long long lost = static_cast<long long>(unanswered.size());
    EXPECT_LE(balance, start - answered) << "an answered debit was lost";
    EXPECT_GE(balance, start - answered - lost) << "more was debited than was asked";

    for (const std::string& id : unanswered) EXPECT_EQ(Register(a, "1", id).status, 200) << id;
    EXPECT_EQ(Balance(a), start - answered - lost);
}
