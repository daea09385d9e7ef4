#include <gtest/gtest.h>
#include <sodium.h>

#include "Tickets.h"
#include "common/TempDir.h"

using namespace crossrace::web;

// What another service decides from a ticket and the public key alone.
TEST(Tickets, OnlyAnIntactUnexpiredTicketUnderItsKeyNamesThePlayer) {
    ASSERT_GE(sodium_init(), 0);
    testing_support::TempDir dir;
    std::string error;
    auto signer = TicketSigner::Load(dir.File("ticket.key"), error);
    ASSERT_TRUE(signer) << error;
    auto other = TicketSigner::Load(dir.File("other.key"), error);
    ASSERT_TRUE(other) << error;
    const std::int64_t now = 1'800'000'000;
    std::string ticket = signer->Issue({"p123456789012345", "Ann"}, now);

    auto who = CheckTicket(signer->PublicKey(), ticket, now + kTicketSeconds - 1);
    ASSERT_TRUE(who);
    EXPECT_EQ(who->playerId, "p123456789012345");
    EXPECT_EQ(who->name, "Ann");

    std::string forged = ticket;
    forged[5] = forged[5] == 'A' ? 'B' : 'A';  // inside the payload
    struct Case {
        const char* what;
        std::string key, ticket;
        std::int64_t at;
    } cases[] = {
        {"expired", signer->PublicKey(), ticket, now + kTicketSeconds},
        {"another key", other->PublicKey(), ticket, now},
        {"payload changed", signer->PublicKey(), forged, now},
        {"signature cut", signer->PublicKey(), ticket.substr(0, ticket.size() - 4), now},
        {"not a ticket", signer->PublicKey(), "v1.e30.", now},
        {"empty", signer->PublicKey(), "", now},
    };
    for (const Case& c : cases) EXPECT_FALSE(CheckTicket(c.key, c.ticket, c.at)) << c.what;

    // The key is kept: loaded again, it checks the same tickets.
    auto again = TicketSigner::Load(dir.File("ticket.key"), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PublicKey(), signer->PublicKey());
}
