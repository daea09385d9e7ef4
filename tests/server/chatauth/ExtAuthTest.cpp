#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <string>

#include "ExtAuth.h"
#include "Tickets.h"
#include "common/TempDir.h"

using crossrace::chatauth::ExtAuth;
using crossrace::chatauth::Verdict;
using namespace crossrace::web;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
const std::string kAnn = "p123456789012345";

struct Keys {
    testing_support::TempDir dir;
    std::optional<TicketSigner> signer;
    Keys() {
        EXPECT_GE(sodium_init(), 0);
        std::string error;
        signer = TicketSigner::Load(dir.File("ticket.key"), error);
    }
};

// The request framed as ejabberd sends it, answered through a pipe pair.
std::string Exchange(ExtAuth& auth, const std::string& request) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    const std::string frame =
        std::string{static_cast<char>(request.size() >> 8), static_cast<char>(request.size() & 0xff)} + request;
    EXPECT_EQ(::write(in[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    ::close(in[1]);
    EXPECT_TRUE(crossrace::chatauth::Serve(in[0], out[1], auth));
    ::close(out[1]);
    char answer[8];
    const auto n = ::read(out[0], answer, sizeof answer);
    ::close(in[0]);
    ::close(out[0]);
    return std::string(answer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(ExtAuth, ATicketSignsInOnlyItsOwnPlayerAndAccountsAreNotMadeHere) {
    Keys keys;
    ASSERT_TRUE(keys.signer);
    int tokenChecks = 0;
    ExtAuth auth([&] { return std::optional<std::string>(keys.signer->PublicKey()); },
                 [&](const std::string& token, bool&) -> std::optional<std::string> {
                     ++tokenChecks;
                     return token == "tok:en" ? std::optional<std::string>(kAnn) : std::nullopt;
                 },
                 [] { return kNow; }, true);
    const std::string ticket = keys.signer->Issue({kAnn, "Ann"}, kNow);
    const std::string bobs = keys.signer->Issue({"p999999999999999", "Bob"}, kNow);
    struct Case {
        const char* what;
        std::string request;
        char answer;
    } cases[] = {
        {"own ticket", "auth:" + kAnn + ":crossrace:" + ticket, 1},
        {"another player's ticket", "auth:" + kAnn + ":crossrace:" + bobs, 0},
        {"a ticket past its end",
         "auth:" + kAnn + ":crossrace:" + keys.signer->Issue({kAnn, "Ann"}, kNow - kTicketSeconds), 0},
        {"a web token with a colon", "auth:" + kAnn + ":crossrace:tok:en", 1},
        {"a user name that is no player id", "auth:Ann:crossrace:" + ticket, 0},
        {"a known-looking player", "isuser:" + kAnn + ":crossrace", 1},
        {"a name that is no player id", "isuser:Ann:crossrace", 0},
        {"a password change", "setpass:" + kAnn + ":crossrace:x", 0},
        {"a registration", "tryregister:" + kAnn + ":crossrace:x", 0},
        {"garbage", "auth", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Exchange(auth, c.request), std::string({0, 2, 0, c.answer})) << c.what;
    EXPECT_EQ(tokenChecks, 1) << "tickets never reach the web service";
}

TEST(ExtAuth, AKeyNotYetKnownIsAskedForAgainAndTicketsOnlyRefusesTokens) {
    Keys keys;
    ASSERT_TRUE(keys.signer);
    int asked = 0;
    ExtAuth auth(
        [&]() -> std::optional<std::string> {
            if (++asked == 1) return std::nullopt;  // the web service is not up yet
            return keys.signer->PublicKey();
        },
        [](const std::string&, bool&) -> std::optional<std::string> { return kAnn; }, [] { return kNow; }, false);
    const std::string ticket = keys.signer->Issue({kAnn, "Ann"}, kNow);
    EXPECT_EQ(auth.Check(kAnn, ticket), Verdict::Unavailable);
    EXPECT_EQ(auth.Check(kAnn, ticket), Verdict::Accepted);
    EXPECT_EQ(auth.Check(kAnn, ticket), Verdict::Accepted);
    EXPECT_EQ(asked, 2) << "a key that answered is kept";
    EXPECT_EQ(auth.Check(kAnn, std::string(64, 'a')), Verdict::Refused);
}

}  // namespace
