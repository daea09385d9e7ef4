// Two crossrace-web instances on one PostgreSQL database, sent the same
// requests at the same moment: the database decides, once.
#include <fstream>
#include <latch>
#include <thread>

#include "WebFixture.h"
#include "common/RunProgram.h"

using namespace web_testing;
using testing_support::PostgresServer;
using testing_support::ServerProcess;

namespace {

const std::string kKey = "relay-and-web-share-this-key-0123456789";
const std::string kMatch(64, 'c');

Reply Call(int port, const std::string& method, const std::string& path, const Fields& fields,
           const std::string& token = "", const std::string& serviceKey = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    if (!serviceKey.empty()) headers.emplace("X-Service-Key", serviceKey);
    auto r = method == "GET" ? client.Get(path.c_str(), headers)
                             : client.Post(path.c_str(), headers, EncodeForm(fields), "application/x-www-form-urlencoded");
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.json = nlohmann::json::parse(r->body, nullptr, false);
    return reply;
}

// Runs both at once, as two instances behind one address see a retried request.
template <typename A, typename B>
void AtOnce(A a, B b) {
    std::latch go(2);
    std::thread first([&] {
        go.arrive_and_wait();
        a();
    });
    go.arrive_and_wait();
    b();
    first.join();
}

class SharedDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.ready()) << db_.error();
        auto migrated = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, {"--db", db_.Url(), "--migrate"});
        ASSERT_EQ(migrated.status, 0) << migrated.err;
        std::ofstream(dir_.File("service.key")) << kKey << "\n";
        for (auto& web : webs_) {
            web = std::make_unique<ServerProcess>(
                CROSSRACE_WEB_PROGRAM,
                std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", db_.Url(), "--ticket-key",
                                         dir_.File("ticket.key"), "--service-key-file", dir_.File("service.key"),
                                         "--starting-balance", "100"});
            ASSERT_TRUE(web->ready());
        }
    }
    void TearDown() override {
        if (!db_.running()) return;
        EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM players p WHERE balance <> "
                             "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.player_id = p.id)"),
                  0)
            << "every balance is the sum of its ledger";
    }

    int port(int i) const { return webs_[i]->port(); }
    Account Guest(int on) const {
        Reply r = Call(port(on), "POST", "/api/accounts/guest", {});
        EXPECT_EQ(r.status, 200) << r.body;
        if (r.status != 200) return {};
        return {r.data().at("player_id"), r.data().at("token"), r.data().at("name")};
    }
    Reply Stake(int on, const Account& who, const std::string& amount, const std::string& requestId,
                const std::string& match = "") const {
        Fields f = {{"player_id", who.playerId}, {"play_amount", amount}, {"use_of", "register"},
                    {"notes", "debited for 2 player match registration"}, {"request_id", requestId}};
        if (!match.empty()) {
            f.push_back({"room", "#7"});
            f.push_back({"match", match});
        }
        return Call(port(on), "POST", "/api/tournament/registration", f, who.token);
    }
    long long Balance(const Account& who) const {
        Reply r = Call(port(0), "GET", "/api/players/balance", {}, who.token);
        return r.status == 200 ? r.data().at("balance").get<long long>() : -1;
    }

    testing_support::TempDir dir_;
    PostgresServer db_;
    std::unique_ptr<ServerProcess> webs_[2];
};

}  // namespace

// A retried registration that a load balancer sends to the other instance
// while the first still works on it. Rounds, so that both orders happen.
TEST_F(SharedDatabaseTest, SameRegistrationOnTwoInstancesDebitsOnceAndBothGetTheFirstAnswer) {
    for (int round = 0; round < 20; ++round) {
        Account a = Guest(round % 2);
        Reply one, two;
        AtOnce([&] { one = Stake(0, a, "30", "retry-" + std::to_string(round)); },
               [&] { two = Stake(1, a, "30", "retry-" + std::to_string(round)); });
        ASSERT_EQ(one.status, 200) << one.body;
        EXPECT_EQ(two.status, 200) << two.body;
        EXPECT_EQ(two.body, one.body);
        EXPECT_EQ(Balance(a), 70);
    }
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM ledger WHERE kind = 'stake'"), 20);
}

TEST_F(SharedDatabaseTest, TwoStakesOverTheBalanceOnTwoInstancesOneIsRefused) {
    for (int round = 0; round < 20; ++round) {
        Account a = Guest(0);
        Reply one, two;
        AtOnce([&] { one = Stake(0, a, "60", "first"); }, [&] { two = Stake(1, a, "60", "second"); });
        EXPECT_EQ((one.status == 200) + (two.status == 200), 1) << one.body << " / " << two.body;
        EXPECT_EQ((one.status == 402) + (two.status == 402), 1) << one.body << " / " << two.body;
        EXPECT_EQ(Balance(a), 40);
    }
}

TEST_F(SharedDatabaseTest, SettlementReportedToTwoInstancesAtOncePaysOnce) {
    Account a = Guest(0), b = Guest(1);
    ASSERT_EQ(Stake(0, a, "10", "m", kMatch).status, 200);
    ASSERT_EQ(Stake(1, b, "10", "m", kMatch).status, 200);
    std::vector<std::string> seats = a.playerId < b.playerId ? std::vector{a.playerId, b.playerId}
                                                             : std::vector{b.playerId, a.playerId};
    const std::string aWins = seats[0] == a.playerId ? "0,1" : "1,0";
    Fields report = {{"room", "#7"}, {"stake", "10"}, {"seats", seats[0] + "," + seats[1]}, {"ranking", aWins},
                     {"digest", "d1"}};
    const std::string path = "/internal/matches/" + kMatch + "/result";
    Reply one, two;
    AtOnce([&] { one = Call(port(0), "POST", path, report, "", kKey); },
           [&] { two = Call(port(1), "POST", path, report, "", kKey); });
    ASSERT_EQ(one.status, 200) << one.body;
    ASSERT_EQ(two.status, 200) << two.body;
    EXPECT_EQ(one.data()["winner"], a.playerId);
    EXPECT_EQ(two.data()["winner"], a.playerId);
    EXPECT_EQ(Balance(a), 100 - 10 + 16);
    EXPECT_EQ(Balance(b), 90);
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM ledger WHERE kind = 'prize'"), 1);
}

TEST_F(SharedDatabaseTest, HealthFollowsTheDatabase) {
    Reply up = Call(port(0), "GET", "/health", {});
    EXPECT_EQ(up.status, 200);
    EXPECT_EQ(up.body, "ok");
    Account a = Guest(0);
    db_.Kill();
    EXPECT_EQ(Call(port(0), "GET", "/health", {}).status, 503);
    EXPECT_EQ(Call(port(1), "POST", "/api/accounts/guest", {}).status, 503) << "a failure is not an account";
    EXPECT_EQ(Stake(1, a, "10", "while-down").status, 503);
    // Back again: the instances drop their dead connections and serve.
    ASSERT_TRUE(db_.Start()) << db_.error();
    EXPECT_EQ(Call(port(0), "GET", "/health", {}).status, 200);
    EXPECT_EQ(Stake(1, a, "10", "while-down").status, 200);
    EXPECT_EQ(Balance(a), 90);
}

// The tables come from one step that several machines may run at once; an
// instance does not serve a database without them.
TEST(SharedDatabase, MigrationRunsOnceUnderItsLockAndServingWaitsForIt) {
    PostgresServer db;
    ASSERT_TRUE(db.ready()) << db.error();
    testing_support::TempDir dir;
    auto refused = testing_support::RunProgram(
        CROSSRACE_WEB_PROGRAM, {"--listen", "127.0.0.1:0", "--db", db.Url(), "--ticket-key", dir.File("ticket.key")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--migrate"), std::string::npos) << refused.err;

    testing_support::ProgramResult runs[4];
    std::vector<std::thread> migrators;
    for (auto& r : runs)
        migrators.emplace_back(
            [&] { r = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, {"--db", db.Url(), "--migrate"}); });
    for (auto& t : migrators) t.join();
    for (auto& r : runs) EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(db.Scalar("SELECT version FROM schema_version"), 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM schema_version"), 1);
}
