#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "WebFixture.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"

using namespace crossrace;

namespace {

const std::string kMatch(64, 'c');

// The ranking's prize line and the service's word on the match: open at
// first, then paid out.
struct Payout : testing_support::WebFixture {
    std::atomic<int> asked{0};
    std::string closedText = "Paid: 16 coins";

    void SetUp() override {
        web.server().Post("/api/tournament/registration", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data": {"balance": 990}})", "application/json");
        });
        web.server().Get(
            "/api/matches/([0-9a-f]{64})/result", [this](const httplib::Request& req, httplib::Response& res) {
                bool open = ++asked < 3;
                EXPECT_EQ(req.matches[1], kMatch);
                EXPECT_EQ(req.get_header_value("Authorization"), "Bearer tok123");
                nlohmann::json data = {{"state", open ? "open" : "settled"}, {"text", open ? "Pending" : closedText}};
                res.set_content(nlohmann::json{{"data", data}}.dump(), "application/json");
            });
        web.Start();
        auto* temp = engine.CreateObject("TempGameManager")->AddComponent<TempGameManager>();
        temp->numberOfPlayers = 2;
        temp->betAmount = 10;
        auto& room = engine::room::RoomClient::Instance();
        room.Reset();
        room.AttachTo(engine);
    }
    void TearDown() override { engine::room::RoomClient::Instance().Reset(); }

    engine::Text* Line() {
        auto* line = engine.CreateObject("Prize")->AddComponent<engine::Text>();
        line->text = "YOU Got : 16 coins";
        return line;
    }
};

}  // namespace

TEST_F(Payout, TheLineGetsWhatTheServicePaidOnceTheMatchIsClosedThere) {
    engine::room::MatchSeating seats;
    seats.commitment = kMatch;
    engine::room::RoomClient::Instance().ReceiveSeats(seats);
    engine.Advance(0.1);
    auto* table = engine.CreateObject("PrizeTable")->AddComponent<CurrentRoomInfoController>();
    engine::Text* line = Line();
    table->ShowPayout(line);
    table->ShowPayout(line);  // the ranking may show twice: asked once
    ASSERT_TRUE(StepUntil([&] { return line->text != "YOU Got : 16 coins"; }, 20));
    EXPECT_EQ(line->text, "YOU Got : 16 coins - Prize pending\u2026") << "while the service has the match open";
    ASSERT_TRUE(StepUntil([&] { return line->text.find("Paid") != std::string::npos; }, 20));
    EXPECT_EQ(line->text, "YOU Got : 16 coins - Paid: 16 coins");
    EXPECT_EQ(asked, 3);
}

TEST_F(Payout, WithoutTheRelaysMatchThereIsNothingToAsk) {
    auto* table = engine.CreateObject("PrizeTable")->AddComponent<CurrentRoomInfoController>();
    engine::Text* line = Line();
    table->ShowPayout(line);
    engine.Advance(3);
    EXPECT_EQ(line->text, "YOU Got : 16 coins");
    EXPECT_EQ(asked, 0);
}

// The table shows what the service will pay: computer seats put nothing in.
TEST_F(Payout, TheTablesPrizeCountsThePeoplesStakesOnly) {
    struct Case {
        bool secondIsComputer;
        const char* prize;
    } cases[] = {{false, "16 coins"}, {true, "8 coins"}};
    for (const Case& c : cases) {
        engine::room::MatchSeating seats;
        seats.commitment = kMatch;
        seats.seats = {{"p000000000000001", "Ann", false}, {"_Bot1", "_Bot1", c.secondIsComputer}};
        engine::room::RoomClient::Instance().ReceiveSeats(seats);
        engine.Advance(0.1);
        engine::Object* object = engine.CreateObject("PrizeTable");
        object->SetActive(false);  // its references are set before it wakes, as the scene set-up does
        auto* table = object->AddComponent<CurrentRoomInfoController>();
        table->prize = engine.CreateObject("Prize")->AddComponent<engine::Text>();
        object->SetActive(true);
        EXPECT_EQ(table->prize->text, c.prize) << c.secondIsComputer;
    }
}
