#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/Preferences.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"
#include "WebFixture.h"

using namespace crossrace;

namespace {

// What the stand-in service saw of one registration attempt.
struct Hit {
    std::string body;
    std::string authorization;
    bool hasAuthorization = false;
    std::string requestId;
};

struct Registration : testing_support::WebFixture {
    std::mutex mutex;
    std::vector<Hit> hits;
    // Replies to the attempts in turn (0 or past the list: 200); the first
    // reply can be held back.
    std::vector<int> statuses;
    int slowFirstMs = 0;
    TempGameManager* temp = nullptr;

    void SetUp() override {
        web.server().Post("/api/tournament/registration", [this](const httplib::Request& req, httplib::Response& res) {
            std::size_t n;
            int status = 200;
            {
                std::lock_guard lock(mutex);
                hits.push_back({req.body, req.get_header_value("Authorization"), req.has_header("Authorization"),
                                req.get_param_value("request_id")});
                n = hits.size();
                if (n <= statuses.size() && statuses[n - 1]) status = statuses[n - 1];
            }
            if (n == 1 && slowFirstMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowFirstMs));
            res.status = status;
            res.set_content(res.status == 200 ? R"({"data": {"balance": 950}})" : R"({"error": "try later"})",
                            "application/json");
        });
        web.Start();
        temp = engine.CreateObject("TempGameManager")->AddComponent<TempGameManager>();
        temp->numberOfPlayers = 4;
        temp->betAmount = 50;
    }
    std::size_t Hits() {
        std::lock_guard lock(mutex);
        return hits.size();
    }
    CurrentRoomInfoController* StartMatch() {
        return engine.CreateObject("PrizeTable")->AddComponent<CurrentRoomInfoController>();
    }
};

}  // namespace

TEST_F(Registration, SendsTheStakeSeatsAndTokenAsTheServiceExpects) {
    temp->betAmount = 50.9f;  // truncated toward zero
    StartMatch();
    ASSERT_TRUE(StepUntil([&] { return log.Has("success"); }));
    ASSERT_EQ(Hits(), 1u);
    const Hit& hit = hits[0];
    EXPECT_TRUE(std::regex_match(hit.requestId, std::regex("[0-9a-f]{32}"))) << hit.requestId;
    EXPECT_EQ(hit.body,
              "player_id=p000000000000001&play_amount=50&use_of=register"
              "&notes=debited%20for%204%20player%20match%20registration&request_id=" +
                  hit.requestId);
    EXPECT_EQ(hit.authorization, "Bearer tok123");
}

TEST_F(Registration, WithoutATokenTheHeaderIsBearerAndNothingMore) {
    engine::Preferences::DeleteKey("token");
    StartMatch();
    ASSERT_TRUE(StepUntil([&] { return log.Has("success"); }));
    ASSERT_EQ(Hits(), 1u);
    EXPECT_TRUE(hits[0].hasAuthorization);
    // The header goes out as "Bearer " and the server trims the blank it ends with.
    EXPECT_EQ(hits[0].authorization.rfind("Bearer", 0), 0u);
    EXPECT_LE(hits[0].authorization.size(), std::string("Bearer ").size());
}

TEST_F(Registration, FreeMatchesAndMatchesWithTheComputerRegisterNothing) {
    struct Case {
        float stake;
        bool bots;
    } cases[] = {{0, false}, {50, true}};
    for (const Case& c : cases) {
        temp->betAmount = c.stake;
        GameManager::Instance().isPlayWithBots = c.bots;
        StartMatch();
    }
    engine.Advance(1);
    EXPECT_EQ(Hits(), 0u);
    EXPECT_EQ(engine::http::Client::Instance().InFlight(), 0u);
    GameManager::Instance().isPlayWithBots = false;
}

TEST_F(Registration, FailuresBackOffUnderOneRequestIdUntilTheServiceAnswers) {
    statuses = {503, 500, 429, 408};
    StartMatch();
    // Engine times of each send (a transfer starts) and each failure (its
    // line is logged): the wait lies between them, whatever the network takes.
    auto& client = engine::http::Client::Instance();
    std::vector<double> sends, failures;
    bool wasInFlight = false;
    ASSERT_TRUE(StepUntil([&] {
        bool inFlight = client.InFlight() > 0;
        if (inFlight && !wasInFlight) sends.push_back(engine.time());
        wasInFlight = inFlight;
        while (failures.size() < static_cast<std::size_t>(log.CountPrefix("HTTP status")))
            failures.push_back(engine.time());
        return log.Has("success");
    }, 10));
    ASSERT_EQ(sends.size(), 5u);
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(Hits(), 5u);
    // Each wait lies between half and all of 0.5 s, 1 s, 2 s, 4 s, and ends in
    // the first frame at or after its time.
    double ceiling = 0.5;
    for (std::size_t i = 1; i < sends.size(); ++i) {
        SCOPED_TRACE(i);
        double wait = sends[i] - failures[i - 1];
        EXPECT_GE(wait, ceiling / 2);
        EXPECT_LE(wait, ceiling + 1.0 / 60 + 1e-9);
        ceiling *= 2;
    }
    for (const Hit& h : hits) EXPECT_EQ(h.requestId, hits[0].requestId);
    EXPECT_EQ(log.CountPrefix("HTTP status"), 4);
    EXPECT_EQ(log.Count("success"), 1);
}

TEST_F(Registration, ARefusalIsNotRetried) {
    for (int status : {400, 401, 402, 403, 404}) {
        SCOPED_TRACE(status);
        std::size_t before = Hits();
        {
            std::lock_guard lock(mutex);
            statuses.assign(before + 1, 0);
            statuses[before] = status;
        }
        log.Clear();
        StartMatch();
        ASSERT_TRUE(StepUntil([&] { return Hits() == before + 1 && log.CountPrefix("HTTP status") == 1; }));
        engine.Advance(65);
        EXPECT_EQ(Hits(), before + 1);
        EXPECT_EQ(log.Count("HTTP status " + std::to_string(status) + ": try later"), 1);
        EXPECT_FALSE(log.Has("success"));
    }
}

TEST_F(Registration, RetriesStopWhenTheMatchSceneIsGone) {
    statuses.assign(100, 503);
    CurrentRoomInfoController* table = StartMatch();
    ASSERT_TRUE(StepUntil([&] { return Hits() == 2; }));
    engine.Destroy(table->gameObject());
    engine.Advance(120);
    EXPECT_EQ(Hits(), 2u);
    EXPECT_EQ(engine::http::Client::Instance().InFlight(), 0u);
}

TEST_F(Registration, AReplyThatTimesOutIsSentAgainWithTheSameRequestId) {
    // The first reply is lost to the time-out although the service handled
    // it: the same request id lets the service debit only once.
    auto& client = engine::http::Client::Instance();
    client.SetTimeout(0.3);
    slowFirstMs = 800;
    StartMatch();
    // Only the first transfer has the short time-out, so that a slow machine
    // cannot lose the second reply too.
    client.SetTimeout(engine::http::Client::kDefaultTimeout);
    ASSERT_TRUE(StepUntil([&] { return log.Has("success"); }));
    ASSERT_EQ(Hits(), 2u);
    EXPECT_EQ(hits[0].requestId, hits[1].requestId);
    EXPECT_EQ(log.CountPrefix("Operation timed out"), 1);
}
