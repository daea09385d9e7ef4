// Dropped connections in refereed matches: the seat waits for its player,
// who is put back with the match's log; a second device takes a seat over;
// a relay started again on its data resumes its rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "MatchFollower.h"
#include "RelayHarness.h"
#include "common/TempDir.h"

using namespace relay_test;
using engine::room::Table;

namespace {

constexpr double kScale = 20;  // a turn runs out in under a second, the grace in three

wire::RoomOptions TwoSeats() {
    Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("2")}};
    return {2, props, {"SelectedMode", "NumberOfPlayers"}, true, true, true};
}

std::string TokenOf(TestClient& c) {
    for (auto& m : c.inbox)
        if (auto* w = std::get_if<wire::Welcome>(&m)) return "token-" + w->userId;
    ADD_FAILURE() << "no Welcome";
    return "";
}

// Two players of one room, closed by the first; each follows the match.
// A dropped one's client is null.
struct Table2 {
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    std::unique_ptr<MatchFollower> annView, bobView;
};

Table2 Seat(RelayHarness& h, TestClient& ann, TestClient& bob, const std::string& room = "424242") {
    Table2 t{&ann, &bob, nullptr, nullptr};
    h.Create(ann, room, TwoSeats());
    EXPECT_TRUE(h.JoinByName(bob, room));
    ann.Send(wire::SetRoomFlags{false, true});
    auto a = h.Expect<wire::MatchSeats>(ann);
    auto b = h.Expect<wire::MatchSeats>(bob);
    EXPECT_TRUE(a && b);
    t.annView = std::make_unique<MatchFollower>(a.value_or(wire::MatchSeats{}));
    t.bobView = std::make_unique<MatchFollower>(b.value_or(wire::MatchSeats{}));
    return t;
}

bool Play(RelayHarness& h, Table2& t, const std::function<bool()>& done, double timeout = 10) {
    return h.PumpUntil(
        [&] {
            if (t.ann) t.annView->Follow(*t.ann);
            if (t.bob) t.bobView->Follow(*t.bob);
            return done();
        },
        timeout);
}

// What a connection put back hears after Welcome, in this order: the room,
// its seats with its own, the log. Returns a view built from them.
std::unique_ptr<MatchFollower> ExpectPutBack(RelayHarness& h, TestClient& back, int seat,
                                             const std::string& room = "424242") {
    EXPECT_TRUE(h.PumpUntil([&] { return back.Count<wire::MatchLog>() > 0; }));
    EXPECT_GE(back.inbox.size(), 4u);
    if (back.inbox.size() < 4) return nullptr;
    EXPECT_TRUE(std::holds_alternative<wire::Welcome>(back.inbox[0]));
    auto* joined = std::get_if<wire::JoinedRoom>(&back.inbox[1]);
    EXPECT_TRUE(joined && joined->room.name == room && joined->room.players.size() == 2);
    auto* seats = std::get_if<wire::MatchSeats>(&back.inbox[2]);
    EXPECT_TRUE(seats && seats->yourSeat == seat);
    EXPECT_TRUE(std::holds_alternative<wire::MatchLog>(back.inbox[3]));
    return seats ? std::make_unique<MatchFollower>(*seats) : nullptr;
}

// Both views caught up with each other and `more` events past `from`.
bool Caught(const Table2& t, std::size_t from, std::size_t more) {
    return t.annView->Heard().size() >= from + more && t.bobView->Heard().size() == t.annView->Heard().size();
}

}  // namespace

TEST(RelayRejoin, ADroppedPlayerIsPutBackWithTheLogAndHearsTheLiveEventsAfter) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = kScale; });
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    std::string token = TokenOf(bob);
    Table2 t = Seat(h, ann, bob);
    int seat = t.bobView->Seat();
    ASSERT_TRUE(Play(h, t, [&] { return t.annView->Heard().size() >= 6; }));

    bob.Drop();
    t.bob = nullptr;
    ASSERT_TRUE(Play(h, t, [&] { return ann.Count<wire::SeatAway>() > 0; }));
    auto away = ann.Take<wire::SeatAway>();
    EXPECT_EQ(away->seat, seat);
    EXPECT_EQ(away->secondsLeft, wire::kRejoinGraceSeconds);

    TestClient& back = h.Connect(token);
    t.bobView = ExpectPutBack(h, back, seat);
    ASSERT_TRUE(t.bobView);
    t.bob = &back;
    ASSERT_TRUE(h.Expect<wire::SeatBack>(ann));
    std::size_t before = t.annView->Heard().size();
    ASSERT_TRUE(Play(h, t, [&] { return Caught(t, before, 6); }));
    // The log and the live events after it are the match Ann heard, whole.
    EXPECT_EQ(t.bobView->Heard(), t.annView->Heard());
    EXPECT_EQ(ann.Count<wire::PlayerLeft>(), 0);
}

TEST(RelayRejoin, OneWhoStaysAwayMissesThreeTurnsAndIsOut) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = kScale; });
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    Table2 t = Seat(h, ann, bob);
    int seat = t.bobView->Seat();
    bob.Drop();
    t.bob = nullptr;
    ASSERT_TRUE(Play(h, t, [&] { return ann.Count<wire::MatchEnded>() > 0; }));
    auto& heard = t.annView->Heard();
    EXPECT_EQ(
        std::count_if(heard.begin(), heard.end(),
                      [&](auto& e) { return e.code == 25 && engine::room::GetInt(*e.content, "PlayerTurn") == seat; }),
        3);
    EXPECT_EQ(ann.Take<wire::MatchEnded>()->ranking, (std::vector<std::int32_t>{t.annView->Seat()}));
    EXPECT_EQ(ann.Count<wire::SeatAway>(), 1);
    EXPECT_EQ(ann.Count<wire::SeatBack>(), 0);
    EXPECT_EQ(h.relay->HeldSeatCount(), 0u);
}

TEST(RelayRejoin, ASecondDeviceTakesTheSeatOverAndTheFirstIsToldWhy) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = kScale; });
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    std::string token = TokenOf(bob);
    Table2 t = Seat(h, ann, bob);
    int seat = t.bobView->Seat();
    ASSERT_TRUE(Play(h, t, [&] { return t.annView->Heard().size() >= 3; }));

    TestClient& second = h.Connect(token);
    auto view = ExpectPutBack(h, second, seat);
    ASSERT_TRUE(view);
    ASSERT_TRUE(h.PumpUntil([&] { return bob.disconnected; }));
    auto refused = bob.Take<wire::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, wire::Reason::SignedInElsewhere);
    EXPECT_EQ(bob.disconnectReason, static_cast<std::uint32_t>(wire::Reason::SignedInElsewhere));

    t.bob = &second;
    t.bobView = std::move(view);
    ASSERT_TRUE(h.Expect<wire::SeatBack>(ann));
    std::size_t before = t.annView->Heard().size();
    ASSERT_TRUE(Play(h, t, [&] { return Caught(t, before, 6); }));
    EXPECT_EQ(t.bobView->Heard(), t.annView->Heard());
    EXPECT_EQ(ann.Count<wire::PlayerLeft>(), 0);
    EXPECT_EQ(ann.Count<wire::SeatAway>(), 0);
}

// Each room's name, whatever a client chose, stays out of the file names.
class RelayResume : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Names, RelayResume, testing::Values("424242", "../../x y\n/z"));

TEST_P(RelayResume, ARelayStartedAgainOnItsDataResumesTheMatchForBothPlayers) {
    const std::string room = GetParam();
    testing_support::TempDir data;
    RelayConfig config;
    RelayHarness h([&](RelayConfig& c) {
        c.timeScale = kScale;
        c.dataDir = data.path();
        config = c;
    });
    TestClient& ann = h.Player("Ann");
    TestClient& bob = h.Player("Bob");
    std::string annToken = TokenOf(ann), bobToken = TokenOf(bob);
    Table2 t = Seat(h, ann, bob, room);
    ASSERT_TRUE(Play(h, t, [&] { return t.annView->Heard().size() >= 8; }));
    auto before = t.annView->Heard();
    int annSeat = t.annView->Seat(), bobSeat = t.bobView->Seat();

    h.relay->Shutdown(0.1);
    std::vector<std::filesystem::path> files;
    for (auto& f : std::filesystem::recursive_directory_iterator(data.path()))
        if (f.is_regular_file()) files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), std::filesystem::path(data.path()) / "rooms");
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(\d+-\d+\.log)")));
    // A write torn by a crash: the half record is left out.
    std::ofstream(files[0], std::ios::app) << "E 0x1.8p+4 0";

    config.port = h.port;
    h.relay = std::make_unique<Relay>(config);
    h.relay->log.quiet = true;
    ASSERT_TRUE(h.relay->Start(Now(), nullptr));
    EXPECT_EQ(h.relay->RoomCount(), 1u);
    EXPECT_EQ(h.relay->HeldSeatCount(), 2u);

    Table2 again;
    again.ann = &h.Connect(annToken);
    again.annView = ExpectPutBack(h, *again.ann, annSeat, room);
    auto bobAway = h.Expect<wire::SeatAway>(*again.ann);  // not back yet
    ASSERT_TRUE(bobAway);
    EXPECT_EQ(bobAway->seat, bobSeat);
    again.bob = &h.Connect(bobToken);
    again.bobView = ExpectPutBack(h, *again.bob, bobSeat, room);
    ASSERT_TRUE(again.annView && again.bobView);
    EXPECT_TRUE(h.Expect<wire::SeatBack>(*again.ann));
    ASSERT_TRUE(Play(h, again, [&] { return Caught(again, before.size(), 6); }));
    auto& heard = again.annView->Heard();
    EXPECT_EQ(again.bobView->Heard(), heard);
    ASSERT_GE(heard.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), heard.begin()));
}

TEST(RelayRejoin, WhenTheGraceEndsTheSeatDepartsAndTheLogSaysSo) {
    RelayHarness h([](RelayConfig& c) { c.timeScale = 40; });
    std::vector<TestClient*> players{&h.Player("Ann"), &h.Player("Bob"), &h.Player("Cyd")};
    std::string bobToken = TokenOf(*players[1]);
    Table props{{"SelectedMode", std::string("Classic")}, {"NumberOfPlayers", std::string("3")}};
    h.Create(*players[0], "535353", {3, props, {}, true, true, true});
    for (int i : {1, 2}) ASSERT_TRUE(h.JoinByName(*players[static_cast<std::size_t>(i)], "535353"));
    players[0]->Send(wire::SetRoomFlags{false, true});
    std::vector<std::unique_ptr<MatchFollower>> views;
    for (TestClient* p : players) views.push_back(std::make_unique<MatchFollower>(*h.Expect<wire::MatchSeats>(*p)));
    int cydSeat = views[2]->Seat();
    players[2]->Drop();
    auto follow = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) views[i]->Follow(*players[i]);
    };
    ASSERT_TRUE(h.PumpUntil([&] { return follow(2), players[0]->Count<wire::PlayerLeft>() > 0; }, 10));
    EXPECT_EQ(players[0]->Count<wire::SeatAway>(), 1);

    // Bob drops and comes back: his log has Cyd's departure where it happened.
    players[1]->Drop();
    ASSERT_TRUE(h.PumpUntil([&] { return follow(1), players[0]->Count<wire::SeatAway>() > 1; }, 10));
    TestClient& back = h.Connect(bobToken);
    ASSERT_TRUE(h.PumpUntil([&] { return back.Count<wire::MatchLog>() > 0; }));
    bool departure = false;
    for (auto& m : back.inbox)
        if (auto* log = std::get_if<wire::MatchLog>(&m))
            for (auto& e : log->events)
                departure |= e.code == 41 && engine::room::GetInt(*e.content, "PlayerIndex") == cydSeat;
    EXPECT_TRUE(departure);
}

// Logs that do not read are left where they are; the relay starts all the same.
TEST(RelayRejoin, LogsThatDoNotReadAreNotResumed) {
    testing_support::TempDir data;
    std::filesystem::create_directories(std::filesystem::path(data.path()) / "rooms");
    std::vector<std::pair<const char*, std::string>> logs = {
        {"empty", ""},
        {"no header", "U 0x1p+0\n"},
        {"a header that does not read", "H 1 0 0x0p+0 00 00 00\n"},
        {"too big", std::string(5 * 1024 * 1024, 'x') + "\n"},
    };
    for (auto& [what, text] : logs) std::ofstream(data.File("rooms/" + std::string(what) + ".log")) << text;
    RelayHarness h([&](RelayConfig& c) { c.dataDir = data.path(); });
    EXPECT_EQ(h.relay->RoomCount(), 0u);
    for (auto& [what, text] : logs)
        EXPECT_TRUE(std::filesystem::exists(data.File("rooms/" + std::string(what) + ".log"))) << what;
}
