#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "WebFixture.h"

namespace web_testing {

inline const std::string kKey = "relay-and-web-share-this-key-0123456789";
inline const std::string kMatch(64, 'a');
inline const std::string kOtherMatch(64, 'b');

// crossrace-web with a service key and a short refund grace; after every
// test each balance is the sum of its ledger rows.
class SettlementTest : public OnEachDatabase {
  protected:
    void SetUp() override {
        std::ofstream(dir_.File("service.key")) << kKey << "\n";
        Start({"--service-key-file", dir_.File("service.key"), "--refund-grace", grace_});
    }
    void TearDown() override {
        EXPECT_EQ(Query("SELECT COUNT(*) FROM players WHERE balance != "
                        "(SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id = players.id)"),
                  0);
    }

    Reply Stake(const Account& who, const std::string& match, const std::string& amount = "10",
                const std::string& room = "#7") const {
        return Post("/api/tournament/registration",
                    {{"player_id", who.playerId},
                     {"play_amount", amount},
                     {"use_of", "register"},
                     {"notes", "debited for 2 player match registration"},
                     {"request_id", "stake-" + match.substr(0, 4) + who.playerId},
                     {"room", room},
                     {"match", match}},
                    who.token);
    }
    Reply Report(const Fields& fields, const std::string& match = kMatch, const std::string& key = kKey) const {
        httplib::Client client("127.0.0.1", server_->port());
        httplib::Headers headers;
        if (!key.empty()) headers.emplace("X-Service-Key", key);
        auto r = client.Post(("/internal/matches/" + match + "/result").c_str(), headers, EncodeForm(fields),
                             "application/x-www-form-urlencoded");
        Reply reply;
        if (!r) return reply;
        reply.status = r->status;
        reply.body = r->body;
        reply.json = nlohmann::json::parse(r->body, nullptr, false);
        return reply;
    }
    // The relay's report: seats in the shared order (ascending user id).
    static Fields Ended(const std::vector<std::string>& seats, const std::string& ranking,
                        const std::string& stake = "10", const std::string& room = "#7") {
        std::string list;
        for (auto& s : seats) list += (list.empty() ? "" : ",") + s;
        return {{"room", room}, {"stake", stake}, {"seats", list}, {"ranking", ranking}, {"digest", "d1"}};
    }
    std::string ResultText(const Account& who, const std::string& match = kMatch) const {
        Reply r = Get("/api/matches/" + match + "/result", who.token);
        return r.status == 200 ? r.data()["text"].get<std::string>() : "status " + std::to_string(r.status);
    }
    static std::vector<std::string> Sorted(const Account& a, const Account& b) {
        return a.playerId < b.playerId ? std::vector{a.playerId, b.playerId} : std::vector{b.playerId, a.playerId};
    }
    static std::string SeatOf(const std::vector<std::string>& seats, const Account& who) {
        return seats[0] == who.playerId ? "0" : "1";
    }

    std::string grace_ = "3600";
};

class ShortGraceTest : public SettlementTest {
  protected:
    void SetUp() override {
        grace_ = "1";
        SettlementTest::SetUp();
    }
};

}  // namespace web_testing
