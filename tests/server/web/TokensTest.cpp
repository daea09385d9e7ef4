#include <sodium.h>

#include <ctime>
#include <thread>

#include "Tickets.h"
#include "WebFixture.h"

using namespace web_testing;

namespace {

// Waits until the wall clock, in whole seconds, has passed at.
void WaitPast(std::time_t at) {
    while (std::time(nullptr) <= at) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

TEST_P(OnEachDatabase, RenewalGivesANewTokenAndSignOutEndsOne) {
    Account a = Guest();
    Reply renewed = Post("/api/accounts/renew", {}, a.token);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    std::string fresh = renewed.data().at("token");
    EXPECT_NE(fresh, a.token);
    EXPECT_EQ(renewed.data().at("player_id"), a.playerId);
    EXPECT_EQ(renewed.data().at("expires_in"), 7 * 86400);
    EXPECT_EQ(Get("/api/players/balance", fresh).status, 200);
    EXPECT_EQ(Get("/api/players/balance", a.token).status, 200) << "requests already on their way still pass";

    EXPECT_EQ(Post("/api/accounts/logout", {}, fresh).status, 200);
    EXPECT_EQ(Get("/api/players/balance", fresh).status, 401);
    EXPECT_EQ(Post("/api/accounts/renew", {}, fresh).status, 401);
    EXPECT_EQ(Post("/api/accounts/renew", {}, "0123").status, 401);
}

TEST_P(OnEachDatabase, SignOutEverywhereEndsEveryTokenAndSignInsKeepAFew) {
    ASSERT_EQ(Post("/api/accounts/register", {{"name", "many"}, {"password", "secret-one"}}).status, 200);
    std::vector<std::string> tokens;
    for (int i = 0; i < 7; ++i) {
        Reply r = Post("/api/accounts/login", {{"name", "many"}, {"password", "secret-one"}});
        ASSERT_EQ(r.status, 200) << r.body;
        tokens.push_back(r.data().at("token"));
    }
    // Five live tokens: the registration's and the first sign-in's are retired.
    EXPECT_EQ(Get("/api/players/balance", tokens[0]).status, 401);
    EXPECT_EQ(Get("/api/players/balance", tokens[1]).status, 401);
    for (int i = 2; i < 7; ++i) EXPECT_EQ(Get("/api/players/balance", tokens[i]).status, 200) << i;

    EXPECT_EQ(Post("/api/accounts/logout-everywhere", {}, tokens[6]).status, 200);
    for (int i = 2; i < 7; ++i) EXPECT_EQ(Get("/api/players/balance", tokens[i]).status, 401) << i;
}

TEST_P(OnEachDatabase, TokensExpireAndUnusedGuestsGo) {
    // Lifetimes count whole seconds: 2 leaves at least one.
    Start({"--token-lifetime", "2", "--guest-lifetime", "1"});
    std::time_t made = std::time(nullptr);
    Account guest = Guest();
    Reply named = Post("/api/accounts/register", {{"name", "keeper"}, {"password", "secret-two"}});
    ASSERT_EQ(named.status, 200);
    EXPECT_EQ(Get("/api/players/balance", guest.token).status, 200);
    WaitPast(made + 2);
    EXPECT_EQ(Get("/api/players/balance", guest.token).status, 401);
    EXPECT_EQ(Post("/api/accounts/renew", {}, guest.token).status, 401) << "an expired token cannot be renewed";

    Restart();  // sweeps before serving
    EXPECT_EQ(Query("SELECT COUNT(*) FROM players WHERE id = '" + guest.playerId + "'"), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM tokens"), 0) << "expired tokens are dropped";
    Reply again = Post("/api/accounts/login", {{"name", "keeper"}, {"password", "secret-two"}});
    EXPECT_EQ(again.status, 200) << "named accounts stay";
}

// A signed-in player gets a ticket that the published key vouches for.
TEST_F(WebTest, TicketNamesThePlayerUnderThePublishedKey) {
    Account a = Guest();
    Reply t = Post("/api/auth/ticket", {}, a.token);
    ASSERT_EQ(t.status, 200) << t.body;
    Reply key = Get("/api/auth/ticket-key");
    ASSERT_EQ(key.status, 200);
    EXPECT_EQ(key.data().at("algorithm"), "Ed25519");
    std::string ticket = t.data().at("ticket");
    EXPECT_EQ(ticket.rfind("v1.", 0), 0u);
    ASSERT_GE(sodium_init(), 0);
    auto who = crossrace::web::CheckTicket(key.data().at("key").get<std::string>(), ticket, std::time(nullptr));
    ASSERT_TRUE(who);
    EXPECT_EQ(who->playerId, a.playerId);
    EXPECT_EQ(who->name, a.name);
    EXPECT_GT(t.data().at("expires_at").get<long long>(), std::time(nullptr));
    EXPECT_EQ(Post("/api/auth/ticket", {}, "").status, 401);
    Restart();
    EXPECT_EQ(Get("/api/auth/ticket-key").data().at("key"), key.data().at("key")) << "the key survives a restart";
}
