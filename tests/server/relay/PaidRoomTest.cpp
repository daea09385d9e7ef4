// Paid rooms between the relay and the real crossrace-web: the start waits
// for every person's stake, and the end is paid out there.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "RelayHarness.h"
#include "platform/room/wire/RelayRecord.h"
#include "common/ServerProcess.h"
#include "common/TempDir.h"

using namespace relay_test;

namespace {

const std::string kKey = "relay-and-web-share-this-key-0123456789";

struct Guest {
    std::string playerId, token;
};

class PaidRoom : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir_.File("service.key")) << kKey << "\n";
        web_ = std::make_unique<testing_support::ServerProcess>(
            CROSSRACE_WEB_PROGRAM, std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", dir_.File("web.db"),
                                                            "--service-key-file", dir_.File("service.key")});
        ASSERT_TRUE(web_->ready());
        relay_ = std::make_unique<RelayHarness>([this](RelayConfig& c) {
            c.webUrl = web_->address();
            c.serviceKey = kKey;
            c.paymentWaitSeconds = 1;
            c.timeScale = 20;  // the start's 6 s wait in a third of a second
        });
    }

    Guest NewGuest(const std::string& name) {
        httplib::Client web(web_->address());
        auto r = web.Post("/api/accounts/guest", httplib::Params{{"name", name}});
        EXPECT_TRUE(r && r->status == 200);
        if (!r) return {};
        auto data = nlohmann::json::parse(r->body)["data"];
        return {data["player_id"], data["token"]};
    }
    // What the game signs in to the relay with: a short-lived ticket for the token.
    std::string Ticket(const Guest& g) {
        httplib::Client web(web_->address());
        auto r = web.Post("/api/auth/ticket", {{"Authorization", "Bearer " + g.token}}, "", "application/x-www-form-urlencoded");
        EXPECT_TRUE(r && r->status == 200);
        return r ? nlohmann::json::parse(r->body)["data"]["ticket"].get<std::string>() : "";
    }
    long long Balance(const Guest& g) {
        httplib::Client web(web_->address());
        auto r = web.Get("/api/players/balance", {{"Authorization", "Bearer " + g.token}});
        return r && r->status == 200 ? nlohmann::json::parse(r->body)["data"]["balance"].get<long long>() : -1;
    }
    // The stake as the game registers it, for the room and its match.
    int Pay(const Guest& g, const std::string& room, const std::string& match, const std::string& request = "r-") {
        httplib::Client web(web_->address());
        auto r = web.Post("/api/tournament/registration", {{"Authorization", "Bearer " + g.token}},
                          httplib::Params{{"player_id", g.playerId},
                                          {"play_amount", "10"},
                                          {"use_of", "register"},
                                          {"request_id", request + g.playerId},
                                          {"room", room},
                                          {"match", match}});
        return r ? r->status : 0;
    }
    // Pumps the relay until the balance is as expected (the report is sent from a worker).
    bool BalanceBecomes(const Guest& g, long long expected) {
        return relay_->PumpUntil([&] { return Balance(g) == expected; }, 10);
    }
    // Two guests in a paid (or free) room of two that the first closes.
    std::vector<TestClient*> Seat(const Guest& a, const Guest& b, std::string& match, bool paid = true) {
        engine::room::Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("2")}};
        if (paid) props["BetAmount"] = std::string("10");
        TestClient& ca = relay_->Connect(Ticket(a));
        TestClient& cb = relay_->Connect(Ticket(b));
        relay_->Create(ca, "424242", {2, props, {}, true, true, true});
        EXPECT_TRUE(relay_->JoinByName(cb, "424242"));
        ca.Send(wire::SetRoomFlags{false, true});
        auto seats = relay_->Expect<wire::MatchSeats>(ca);
        EXPECT_TRUE(seats);
        match = seats ? seats->commitment : "";
        return {&ca, &cb};
    }
    static bool Started(const TestClient& c) {
        for (auto& m : c.inbox)
            if (auto* e = std::get_if<wire::Event>(&m); e && e->code == 22 && e->sender == 0) return true;
        return false;
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ServerProcess> web_;
    std::unique_ptr<RelayHarness> relay_;
};

}  // namespace

TEST_F(PaidRoom, ASeatThatNeverPaysCallsTheMatchOffAndTheOthersStakeComesBack) {
    Guest ann = NewGuest("Ann"), bob = NewGuest("Bob");
    std::string match;
    auto clients = Seat(ann, bob, match);
    ASSERT_EQ(Pay(ann, "424242", match), 200);
    EXPECT_EQ(Balance(ann), 990);
    auto ended = relay_->Expect<wire::MatchEnded>(*clients[0], 10);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->ranking.empty());
    for (TestClient* c : clients) {
        EXPECT_FALSE(Started(*c)) << "no turn was given in a room not paid for";
        auto why = c->Take<wire::Rejected>();
        ASSERT_TRUE(why);
        EXPECT_NE(why->message.find("Bob did not pay the stake"), std::string::npos) << why->message;
    }
    EXPECT_TRUE(BalanceBecomes(ann, 1000));
    EXPECT_EQ(Balance(bob), 1000);
    // Bob's late stake is refused: the match is over.
    EXPECT_EQ(Pay(bob, "424242", match), 409);
}

TEST_F(PaidRoom, APaidMatchStartsAndItsEndIsPaidToTheWinner) {
    Guest ann = NewGuest("Ann"), bob = NewGuest("Bob");
    std::string match;
    auto clients = Seat(ann, bob, match);
    ASSERT_EQ(Pay(ann, "424242", match), 200);
    ASSERT_EQ(Pay(bob, "424242", match), 200);
    ASSERT_TRUE(relay_->PumpUntil([&] { return Started(*clients[0]); }, 10));
    // Bob leaves: the one seat left wins, and the prize table's 16 coins are Ann's.
    clients[1]->Send(wire::LeaveRoom{false});
    ASSERT_TRUE(relay_->Expect<wire::MatchEnded>(*clients[0], 10));
    EXPECT_TRUE(BalanceBecomes(ann, 1006));
    EXPECT_EQ(Balance(bob), 990);
}

TEST_F(PaidRoom, AFreeMatchIsKeptInTheHistoryWithTheRelaysRecordDeparturesIncluded) {
    Guest ann = NewGuest("Ann"), bob = NewGuest("Bob");
    std::string match;
    auto clients = Seat(ann, bob, match, false);
    ASSERT_TRUE(relay_->PumpUntil([&] { return Started(*clients[0]); }, 10));
    clients[1]->Send(wire::LeaveRoom{false});
    ASSERT_TRUE(relay_->Expect<wire::MatchEnded>(*clients[0], 10));

    httplib::Client web(web_->address());
    auto ask = [&](const std::string& path) {
        return web.Get(path.c_str(), {{"Authorization", "Bearer " + ann.token}});
    };
    nlohmann::json list;
    ASSERT_TRUE(relay_->PumpUntil(
        [&] {
            auto r = ask("/api/history");
            if (r && r->status == 200) list = nlohmann::json::parse(r->body)["data"]["matches"];
            return list.size() == 1;
        },
        10));
    EXPECT_EQ(list[0]["match"], match);
    EXPECT_EQ(list[0]["stake"], 0);
    EXPECT_EQ(list[0]["place"], 1);
    EXPECT_EQ(list[0]["text"], "");
    EXPECT_EQ(Balance(ann), 1000);
    ASSERT_TRUE(list[0]["record"].get<bool>());

    auto r = ask("/api/matches/" + match + "/record");
    ASSERT_TRUE(r && r->status == 200);
    std::string error;
    auto entries = wire::ReadRecord(r->body, error);
    ASSERT_TRUE(entries) << error;
    auto* seats = std::get_if<wire::MatchSeats>(&entries->front().message);
    ASSERT_TRUE(seats);
    EXPECT_EQ(seats->commitment, match);
    EXPECT_EQ(seats->yourSeat, -1);
    int bobSeat = seats->seats[0].userId == bob.playerId ? 0 : 1;
    bool departed = false;
    for (auto& e : *entries)
        if (auto* ev = std::get_if<wire::Event>(&e.message); ev && ev->code == wire::kDepartureEvent)
            departed = engine::room::GetInt(*ev->content, "PlayerIndex") == bobSeat;
    EXPECT_TRUE(departed);
    EXPECT_TRUE(std::holds_alternative<wire::MatchEnded>(entries->back().message));
    for (std::size_t i = 1; i < entries->size(); ++i) EXPECT_GE((*entries)[i].at, (*entries)[i - 1].at);
}

// A rematch of a paid match is paid for again: its new match waits for both
// stakes, registered as the first ones were.
TEST_F(PaidRoom, ARematchWaitsForEveryStakeAgain) {
    relay_ = std::make_unique<RelayHarness>([this](RelayConfig& c) {
        c.webUrl = web_->address();
        c.serviceKey = kKey;
        c.paymentWaitSeconds = 10;
        c.timeScale = 1000;  // the silent people are out in moments; the computers finish
    });
    Guest ann = NewGuest("Ann"), bob = NewGuest("Bob");
    engine::room::Table props{{"SelectedMode", std::string("Classic")},
                              {"NumberOfPlayers", std::string("4")},
                              {"BetAmount", std::string("10")}};
    TestClient& ca = relay_->Connect(Ticket(ann));
    TestClient& cb = relay_->Connect(Ticket(bob));
    relay_->Create(ca, "434343", {4, props, {}, true, true, true});
    ASSERT_TRUE(relay_->JoinByName(cb, "434343"));
    ca.Send(wire::RaiseEvent{18, std::nullopt});
    ca.Send(wire::SetRoomFlags{false, true});
    auto first = relay_->Expect<wire::MatchSeats>(ca);
    ASSERT_TRUE(first);
    ASSERT_EQ(Pay(ann, "434343", first->commitment), 200);
    ASSERT_EQ(Pay(bob, "434343", first->commitment), 200);
    ASSERT_TRUE(relay_->PumpUntil([&] { return ca.Count<wire::MatchEnded>() > 0; }, 30));
    relay_->Pump(0.05);
    ca.inbox.clear();
    cb.inbox.clear();

    ca.Send(wire::Rematch{true});
    cb.Send(wire::Rematch{true});
    auto joined = relay_->Expect<wire::JoinedRoom>(cb, 5);
    auto again = relay_->Expect<wire::MatchSeats>(cb, 5);
    ASSERT_TRUE(joined && again);
    EXPECT_NE(again->commitment, first->commitment);
    relay_->Pump(0.5);
    EXPECT_FALSE(Started(ca)) << "nobody has paid for the rematch yet";
    // The first match's registration does not pay for the second.
    EXPECT_EQ(Pay(ann, joined->room.name, again->commitment, "again-"), 200);
    EXPECT_EQ(Pay(bob, joined->room.name, again->commitment, "again-"), 200);
    EXPECT_TRUE(relay_->PumpUntil([&] { return Started(ca); }, 10));
    EXPECT_EQ(Balance(ann), 980);
    EXPECT_EQ(Balance(bob), 980);
}

// A relay stopped in the middle of a paid match and started again on its data
// still owes crossrace-web the result: the winner is paid as without the stop.
TEST_F(PaidRoom, AMatchResumedAfterARestartIsPaidToItsWinner) {
    testing_support::TempDir data;
    RelayConfig config;
    relay_ = std::make_unique<RelayHarness>([&](RelayConfig& c) {
        c.webUrl = web_->address();
        c.serviceKey = kKey;
        c.paymentWaitSeconds = 5;
        c.timeScale = 20;
        c.dataDir = data.path();
        config = c;
    });
    Guest ann = NewGuest("Ann"), bob = NewGuest("Bob");
    std::string match;
    auto clients = Seat(ann, bob, match);
    ASSERT_EQ(Pay(ann, "424242", match), 200);
    ASSERT_EQ(Pay(bob, "424242", match), 200);
    ASSERT_TRUE(relay_->PumpUntil([&] { return Started(*clients[0]); }, 10));

    relay_->relay->Shutdown(0.1);
    config.port = relay_->port;
    relay_->relay = std::make_unique<Relay>(config);
    relay_->relay->log.quiet = true;
    ASSERT_TRUE(relay_->relay->Start(Now(), nullptr));
    TestClient& annAgain = relay_->Connect(Ticket(ann));
    TestClient& bobAgain = relay_->Connect(Ticket(bob));
    ASSERT_TRUE(relay_->Expect<wire::MatchLog>(annAgain, 5));
    ASSERT_TRUE(relay_->Expect<wire::MatchLog>(bobAgain, 5));
    // Bob leaves: Ann, the one seat left, wins the prize table's 16 coins.
    bobAgain.Send(wire::LeaveRoom{false});
    ASSERT_TRUE(relay_->Expect<wire::MatchEnded>(annAgain, 10));
    EXPECT_TRUE(BalanceBecomes(ann, 1006));
    EXPECT_EQ(Balance(bob), 990);
}
