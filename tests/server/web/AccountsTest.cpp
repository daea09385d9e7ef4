#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "WebFixture.h"
#include "common/RunProgram.h"

using namespace web_testing;

namespace {

bool IsPlayerId(const std::string& id) {
    // regex_match has to cover the whole id, so one capital letter or a ninth group of four
    // characters is enough to fail it.
    return std::regex_match(id, std::regex("[a-z0-9]{8,32}"));
}

// An address of this machine that is not loopback, or empty text.
std::string OutsideAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read. Only IPv4 entries go on, which makes the cast below valid.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN];
        found = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    }
    // Safe to release only now: the loop walks this list, while `found` holds its own copy of the
    // text.
    freeifaddrs(list);
    return found;
}

}  // namespace

TEST_F(WebTest, GuestGetsAnIdATokenAndTheStartingBalance) {
    Account a = Guest();
    Account b = Guest("Ana");
    EXPECT_TRUE(IsPlayerId(a.playerId)) << a.playerId;
    EXPECT_NE(a.playerId, b.playerId);
    EXPECT_GE(a.token.size(), 32u);  // 128 bits or more, as text
    EXPECT_NE(a.token, b.token);
    // Three characters is also the shortest name that registration accepts below.
    EXPECT_GE(a.name.size(), 3u);
    EXPECT_EQ(b.name, "Ana");
    EXPECT_EQ(Balance(a), 1000);
}

TEST_F(WebTest, StartingBalanceIsASetting) {
    // 25 differs from the 1000 seen in the test above, so the option must have taken effect.
    Start({"--starting-balance", "25"});
    EXPECT_EQ(Balance(Guest()), 25);
}

TEST_P(OnEachDatabase, RegisteredNameLogsInToTheSameAccountWithoutRegardToCase) {
    Reply made = Post("/api/accounts/register", {{"name", "Maria"}, {"password", "correct horse"}});
    ASSERT_EQ(made.status, 200) << made.body;
    Reply again = Post("/api/accounts/register", {{"name", "mARIA"}, {"password", "something else"}});
    EXPECT_EQ(again.status, 409) << again.body;

    Reply in = Post("/api/accounts/login", {{"name", "MARIA"}, {"password", "correct horse"}});
    ASSERT_EQ(in.status, 200) << in.body;
    EXPECT_EQ(in.data()["player_id"], made.data()["player_id"]);
    EXPECT_EQ(in.data()["name"], "Maria");
    // Each login has a token of its own; both stay good.
    EXPECT_NE(in.data()["token"], made.data()["token"]);
    for (const char* which : {"made", "in"}) {
        std::string token = (std::string(which) == "made" ? made : in).data()["token"];
        Reply check = Get("/api/auth/check", token);
        EXPECT_EQ(check.status, 200) << which;
        EXPECT_EQ(check.data()["player_id"], made.data()["player_id"]);
    }

    EXPECT_EQ(Post("/api/accounts/login", {{"name", "Maria"}, {"password", "wrong horse"}}).status, 401);
    EXPECT_EQ(Post("/api/accounts/login", {{"name", "Nobody"}, {"password", "correct horse"}}).status, 401);
}

TEST_F(WebTest, NamesAndPasswordsOutsideTheLimitsAreRefused) {
    // Each refused row breaks one rule: bad names come with the acceptable "secret12", and bad
    // passwords with acceptable names. Name length counts characters, not bytes, with 3 and 16
    // accepted and 2 and 17 refused.
    struct Case {
        std::string name, password;
        int status;
    } cases[] = {
        {"Al", "secret12", 400},                        // 2 characters
        {"Seventeen chars!!", "secret12", 400},         // 17
        {"\xC3\xA9\xC3\xA9\xC3\xA9", "secret12", 200},  // 3 characters in 6 bytes
        {std::string(16, 'y'), "secret12", 200},        // exactly 16
        {"tab\there", "secret12", 400},                 // control character
        {"bad\xFFutf8", "secret12", 400},               // not UTF-8
        {"Shorty", "12345", 400},                       // password too short
        {"Longpass", std::string(129, 'p'), 400},
    };
    // The rows share one server, so names expected to succeed must differ from each other or the
    // later one would be refused as taken.
    for (const Case& c : cases) {
        Reply r = Post("/api/accounts/register", {{"name", c.name}, {"password", c.password}});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_TRUE(r.json.contains(r.status == 200 ? "data" : "error")) << r.body;
    }
    // Guests choosing a name meet the lower limit as well.
    EXPECT_EQ(Post("/api/accounts/guest", {{"name", "Al"}}).status, 400);
}

TEST_P(OnEachDatabase, NameOfSqlSyntaxIsStoredAndReturnedAsText) {
    const std::string name = "x' OR 1=1;--";
    Reply made = Post("/api/accounts/register", {{"name", name}, {"password", "'); DROP TABLE players;--"}});
    ASSERT_EQ(made.status, 200) << made.body;
    Reply in = Post("/api/accounts/login", {{"name", name}, {"password", "'); DROP TABLE players;--"}});
    ASSERT_EQ(in.status, 200) << in.body;
    EXPECT_EQ(in.data()["name"], name);
    EXPECT_EQ(Get("/api/auth/check", in.data()["token"]).data()["name"], name);
    // The same name with another password is no way in.
    EXPECT_EQ(Post("/api/accounts/login", {{"name", name}, {"password", "' OR '1'='1"}}).status, 401);
}

TEST_F(WebTest, TokenCheckNamesThePlayerAndRefusesOthers) {
    Account a = Guest("Checked");
    Reply ok = Get("/api/auth/check", a.token);
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.data()["player_id"], a.playerId);
    EXPECT_EQ(ok.data()["name"], "Checked");

    // No token, an unknown one, and a real one with a character added. The last shows that a
    // matching beginning is not enough.
    for (const std::string& token : {std::string(), std::string("0123abcd"), a.token + "0"}) {
        Reply r = Get("/api/auth/check", token);
        EXPECT_EQ(r.status, 401) << token;
        EXPECT_TRUE(r.json.contains("error")) << r.body;
        EXPECT_EQ(Get("/api/players/balance", token).status, 401) << token;
    }
}

TEST_F(WebTest, TokenCheckAnswersOnlyCallersOnThisMachine) {
    std::string outside = OutsideAddress();
    if (outside.empty()) GTEST_SKIP() << "this machine has no address but loopback";
    // Must be set before Start, because a server listening only on loopback couldn't be reached at
    // the outside address.
    host_ = "0.0.0.0";
    Start();
    Account a = Guest();
    // Connecting to the machine's outside address makes the connection come from that address too,
    // so the server sees a caller that isn't loopback although both ends are on one machine.
    httplib::Client client(outside, server_->port());
    auto far = client.Get("/api/auth/check", {{"Authorization", "Bearer " + a.token}});
    // The result is empty if the connection failed, so it is tested before the status is read.
    ASSERT_TRUE(far);
    EXPECT_EQ(far->status, 403) << far->body;
    // The same token works over loopback, which shows that the 403 was about the caller and not
    // the token.
    EXPECT_EQ(Get("/api/auth/check", a.token).status, 200);
}

TEST_F(WebTest, EveryReplyIsJson) {
    Account a = Guest();
    // Covers an unknown path, missing fields, a success and a form body that doesn't parse into
    // useful fields.
    Reply replies[] = {
        Get("/no/such/path"),
        Post("/api/accounts/login", {}),
        Get("/api/players/balance", a.token),
        PostBody("/api/accounts/guest", "%%%&&==", "application/x-www-form-urlencoded"),
    };
    for (const Reply& r : replies) {
        EXPECT_EQ(r.contentType, "application/json") << r.body;
        // Comparing the two booleans with != demands exactly one of "data" and "error"; a reply
        // with both or neither fails.
        EXPECT_TRUE(r.json.is_object() && (r.json.contains("data") != r.json.contains("error"))) << r.body;
    }
}

TEST(WebProgram, HelpAndBadArguments) {
    auto help = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen"), std::string::npos);
    // An address without a port, a negative balance, an unknown option and an option without its
    // value. Usage errors exit with 2, while the database refusal further down exits with 1.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--listen", "nowhere"}, {"--starting-balance", "-1"}, {"--frobnicate"}, {"--db"}}) {
        auto r = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, bad);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(WebProgram, DatabaseDefaultsToTheUserDataFolder) {
    testing_support::TempDir home;
    {
        // Port 0 lets the system pick a free port. Pointing XDG_DATA_HOME at the temporary folder
        // keeps the test away from the real user's data.
        testing_support::ServerProcess web(CROSSRACE_WEB_PROGRAM, {"--listen", "127.0.0.1:0"},
                                           {"XDG_DATA_HOME=" + home.path()});
        ASSERT_TRUE(web.ready());
        // The first server must end cleanly before the file is examined and opened by a second
        // one.
        EXPECT_EQ(web.Stop(SIGTERM), 0);
    }
    std::string db = home.File("crossrace-web/web.db");
    ASSERT_TRUE(std::filesystem::exists(db));
    // A second start on the same file takes it as it is.
    testing_support::ServerProcess again(CROSSRACE_WEB_PROGRAM, {"--listen", "127.0.0.1:0", "--db", db});
    EXPECT_TRUE(again.ready());
}

TEST(WebProgram, LeavesADatabaseOfANewerSchemaAlone) {
    testing_support::TempDir dir;
    std::string db = dir.File("web.db");
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // SQLite keeps user_version as a number inside the database file, so it is still there after
    // the handle closes.
    sqlite3_exec(handle, "CREATE TABLE later (x); PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
    // Closed before the program starts, so its refusal can't come from a lock held here.
    sqlite3_close(handle);

    auto r = testing_support::RunProgram(CROSSRACE_WEB_PROGRAM, {"--listen", "127.0.0.1:0", "--db", db});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("schema version 99"), std::string::npos) << r.err;

    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // Starts at 0, so a query that returns no row fails the final comparison instead of passing by
    // chance.
    int version = 0;
    sqlite3_exec(
        handle, "PRAGMA user_version",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            // Zero tells SQLite to carry on; any other value would abort the query.
            return 0;
        },
        &version, nullptr);
    sqlite3_close(handle);
    // Still 99, so the refused start didn't rewrite the version to its own.
    EXPECT_EQ(version, 99);
}

TEST_P(OnEachDatabase, AGuestUpgradesToANamedAccountInPlace) {
    ASSERT_EQ(Post("/api/accounts/register", {{"name", "Paco Mar"}, {"password", "secret12"}}).status, 200);
    Account named = Guest("Nina");
    ASSERT_EQ(Post("/api/accounts/upgrade", {{"name", "Nina"}, {"password", "secret12"}}, named.token).status, 200);
    struct Case {
        const char* what;
        std::string name, password;
        bool withToken;
        std::optional<Account> who;  ///< a fresh guest when unset
        int status;
    } cases[] = {
        {"ok", "Keeper", "secret12", true, {}, 200},
        {"taken name", "paco mar", "secret12", true, {}, 409},
        {"look-alike name", "Pac\xC3\xB3 Mar", "secret12", true, {}, 409},
        {"refused characters", "\xD0\xA0\xD0\xB0\xD1\x81\xD0\xBE Mar", "secret12", true, {}, 400},
        {"bad password", "Shorty", "12345", true, {}, 400},
        {"a password already", "Other", "secret12", true, named, 409},
        {"no token", "Tokenless", "secret12", false, {}, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Account who = c.who ? *c.who : Guest();
        // Coins spent as a guest show that the balance is the guest's own.
        if (c.status == 200) {
            ASSERT_EQ(Register(who, "50", "before-upgrade").status, 200);
        }
        Reply r =
            Post("/api/accounts/upgrade", {{"name", c.name}, {"password", c.password}}, c.withToken ? who.token : "");
        EXPECT_EQ(r.status, c.status) << r.body;
        if (r.status != 200) {
            EXPECT_TRUE(r.json.contains("error")) << r.body;
            continue;
        }
        EXPECT_EQ(r.data()["player_id"], who.playerId);
        EXPECT_EQ(r.data()["name"], c.name);
        Account upgraded{who.playerId, r.data()["token"], c.name};
        EXPECT_EQ(Balance(upgraded), 950);
        // The guest's token stays good, and the name signs in to the same account.
        EXPECT_EQ(Get("/api/auth/check", who.token).data()["name"], c.name);
        Reply in = Post("/api/accounts/login", {{"name", c.name}, {"password", c.password}});
        ASSERT_EQ(in.status, 200) << in.body;
        EXPECT_EQ(in.data()["player_id"], who.playerId);
    }
}

// Behind a load balancer every client comes from its address: only from the
// address named trusted does X-Forwarded-For say whose budget a request spends.
TEST_F(WebTest, ForwardedAddressCountsOnlyFromTheTrustedProxy) {
    auto guestVia = [&](const std::string& forwardedFor) {
        httplib::Client client("127.0.0.1", server_->port());
        auto r = client.Post("/api/accounts/guest", {{"X-Forwarded-For", forwardedFor}}, "",
                             "application/x-www-form-urlencoded");
        return r ? r->status : 0;
    };
    // 21 accounts pass one address's burst of 20.
    auto spendBurst = [&](const std::string& forwardedFor) {
        int refused = 0;
        for (int i = 0; i < 21; ++i) refused += guestVia(forwardedFor) == 429;
        return refused;
    };
    Start({"--trusted-proxy", "127.0.0.1"});
    EXPECT_GT(spendBurst("10.0.0.1"), 0);
    EXPECT_EQ(guestVia("10.0.0.2"), 200) << "another client behind the balancer has a budget of its own";
    EXPECT_EQ(guestVia("10.0.0.1, 10.0.0.3"), 200) << "the entry the balancer added, the last, counts";
    EXPECT_EQ(guestVia("10.0.0.3 , 10.0.0.1"), 429);

    Start({"--trusted-proxy", "192.0.2.1"});  // not the peer of these requests
    for (int i = 0; i < 21; ++i) guestVia("10.0.1." + std::to_string(i));
    EXPECT_EQ(guestVia("10.0.2.1"), 429) << "a header from anyone else changes nothing";
}
