#include "SettlementFixture.h"
#include "platform/room/wire/RelayRecord.h"

using namespace web_testing;
namespace wire = engine::room::wire;

namespace {

std::string MatchId(int n) {
    std::string id(64, 'c');
    id.front() = static_cast<char>('0' + n);  // the fixture's request ids take the first four
    return id;
}

class HistoryTest : public SettlementTest {
  protected:
    // A paid two-seat match of a and b that `winner` wins, reported with its record.
    void Play(const std::string& match, const Account& winner, const Account& loser, const std::string& record = "") {
        ASSERT_EQ(Stake(winner, match).status, 200);
        ASSERT_EQ(Stake(loser, match).status, 200);
        auto seats = Sorted(winner, loser);
        Fields f = Ended(seats, SeatOf(seats, winner) + "," + SeatOf(seats, loser));
        f.push_back({"mode", "Classic"});
        f.push_back({"points", seats[0] == winner.playerId ? "4,1" : "1,4"});
        if (!record.empty()) {
            f.push_back({"record", wire::RecordForReport(record)});
            for (auto& [k, v] : f)
                if (k == "digest") v = wire::RecordDigest(record);
        }
        Reply r = Report(f, match);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    nlohmann::json History(const Account& who) const {
        Reply r = Get("/api/history", who.token);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? r.data()["matches"] : nlohmann::json::array();
    }
};

}  // namespace

TEST_P(HistoryTest, ListsThePlayersMatchesNewestFirstWithWhatEachCameTo) {
    Account a = Guest(), b = Guest(), c = Guest();
    Play(MatchId(1), a, b);
    Play(MatchId(2), b, a);
    // Paid and never reported: open, then listed as pending.
    ASSERT_EQ(Stake(a, MatchId(3)).status, 200);
    // A free match with a computer seat, known only from its report.
    Reply free = Report({{"room", "#9"},
                         {"stake", "0"},
                         {"seats", "_Bot1," + a.playerId},
                         {"ranking", "1,0"},
                         {"mode", "Raid"},
                         {"points", "0,2"},
                         {"digest", "d"}},
                        MatchId(4));
    ASSERT_EQ(free.status, 200) << free.body;

    auto list = History(a);
    ASSERT_EQ(list.size(), 4u) << list.dump();
    struct Row {
        std::string match, mode, state, text;
        int seats, stake, place, points, paid;
    } expected[] = {
        {MatchId(4), "Raid", "settled", "", 2, 0, 1, 2, 0},
        {MatchId(3), "", "open", "Pending", 0, 10, 0, 0, 0},
        {MatchId(2), "Classic", "settled", "No prize", 2, 10, 2, 1, 0},
        {MatchId(1), "Classic", "settled", "Paid: 16 coins", 2, 10, 1, 4, 16},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& e = expected[i];
        const auto& got = list[i];
        EXPECT_EQ(got["match"], e.match) << i;
        EXPECT_EQ(got["mode"], e.mode) << i;
        EXPECT_EQ(got["state"], e.state) << i;
        EXPECT_EQ(got["text"], e.text) << i;
        EXPECT_EQ(got["seats"], e.seats) << i;
        EXPECT_EQ(got["stake"], e.stake) << i;
        EXPECT_EQ(got["place"], e.place) << i;
        EXPECT_EQ(got["points"], e.points) << i;
        EXPECT_EQ(got["paid"], e.paid) << i;
        EXPECT_FALSE(got["date"].get<std::string>().empty());
    }
    EXPECT_EQ(History(b).size(), 2u);
    EXPECT_TRUE(History(c).empty());
    // A free match moves no coins; a repeat of its report keeps one entry.
    EXPECT_EQ(
        Report({{"room", "#9"}, {"stake", "0"}, {"seats", "_Bot1," + a.playerId}, {"ranking", "0,1"}, {"digest", "d"}},
               MatchId(4))
            .data()["winner"],
        a.playerId);
    EXPECT_EQ(History(a).size(), 4u);
    EXPECT_EQ(Balance(a), 1000 - 10 + 16 - 10 - 10);

    Reply stats = Get("/api/stats", a.token);
    ASSERT_EQ(stats.status, 200);
    EXPECT_EQ(stats.data(), (nlohmann::json{{"played", 3}, {"won", 2}, {"lost", 1}})) << "the open match is not played";
}

TEST_P(HistoryTest, RecordIsKeptAsItsDigestSaysAndGivenToItsPlayersOnly) {
    Account a = Guest(), b = Guest(), other = Guest();
    std::string record("relay record\0with any bytes \xff", 30);
    Play(MatchId(1), a, b, record);
    Reply r = Get("/api/matches/" + MatchId(1) + "/record", b.token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, record);
    EXPECT_TRUE(History(a)[0]["record"].get<bool>());
    EXPECT_EQ(Get("/api/matches/" + MatchId(1) + "/record", other.token).status, 403);
    EXPECT_EQ(Get("/api/matches/" + MatchId(1) + "/record").status, 401);
    EXPECT_EQ(Get("/api/matches/" + MatchId(5) + "/record", a.token).status, 404);

    // A record that is not the one its digest names pays nothing and is not kept.
    ASSERT_EQ(Stake(a, MatchId(2)).status, 200);
    ASSERT_EQ(Stake(b, MatchId(2)).status, 200);
    auto seats = Sorted(a, b);
    struct Case {
        const char* what;
        std::string record;
    } cases[] = {{"another record", wire::RecordForReport(record + "x")},
                 {"not base64url", "a+b/"},
                 {"not deflated", wire::ToBase64Url(record)},
                 {"inflating past 1 MiB", wire::RecordForReport(std::string((1 << 20) + 1, 'r'))}};
    for (const Case& c : cases) {
        Fields f = Ended(seats, "0,1");
        f.push_back({"record", c.record});
        for (auto& [k, v] : f)
            if (k == "digest") v = wire::RecordDigest(record);
        EXPECT_EQ(Report(f, MatchId(2)).status, 400) << c.what;
        EXPECT_EQ(ResultText(a, MatchId(2)), "Pending") << c.what;
    }
    ASSERT_EQ(Report(Ended(seats, "0,1"), MatchId(2)).status, 200);
    EXPECT_EQ(Get("/api/matches/" + MatchId(2) + "/record", a.token).status, 404) << "reported without a record";
}

TEST_P(HistoryTest, LeaderboardRanksTheWeeksPrizesAndGivesTheOwnPlace) {
    Account a = Guest("Ann"), b = Guest("Bob"), c = Guest("Cyd"), d = Guest("Dee");
    Play(MatchId(1), a, b);  // a 16
    Play(MatchId(2), a, c);  // a 32
    Play(MatchId(3), b, c);  // b 16
    Play(MatchId(4), d, c);  // d 16
    Reply r = Get("/api/leaderboard", c.token);
    ASSERT_EQ(r.status, 200) << r.body;
    const auto& top = r.data()["top"];
    ASSERT_EQ(top.size(), 3u) << top.dump();
    EXPECT_EQ(top[0]["name"], "Ann");
    EXPECT_EQ(top[0]["won"], 32);
    EXPECT_EQ(top[0]["place"], 1);
    for (int i : {1, 2}) {
        EXPECT_EQ(top[i]["won"], 16);
        EXPECT_EQ(top[i]["place"], 2) << "equal sums share a place";
    }
    EXPECT_TRUE(r.data()["own"]["place"].is_null()) << "Cyd won nothing";
    EXPECT_EQ(r.data()["own"]["won"], 0);
    Reply own = Get("/api/leaderboard", d.token);
    EXPECT_EQ(own.data()["own"], (nlohmann::json{{"won", 16}, {"place", 2}}));
    EXPECT_EQ(Get("/api/leaderboard").status, 401);
}

CROSSRACE_ON_EACH_DATABASE(HistoryTest);
