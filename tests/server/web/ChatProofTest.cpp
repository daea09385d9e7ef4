#include <gtest/gtest.h>

#include "ChatProof.h"

using namespace crossrace::web;

namespace {
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kNonce(32, '0');
}  // namespace

// The chat module computes the same message in Lua: this value, made apart
// from either with Python's hmac, pins the layout both must follow.
TEST(ChatProof, MatchesTheLayoutTheChatModuleComputes) {
    EXPECT_EQ(ChatProof(kKey, kNonce, "p123456789012345", "\xc3\x84nne"),
              "31d9c5fe49af3bd7f1bfa0895fd460e6108dc2964ba4a29737bd4e4798330ae0");
}

// Any change of key, nonce, player or name gives another proof; so does
// moving a boundary between fields, which plain joining would not notice.
TEST(ChatProof, DiffersWheneverWhatItVouchesForDiffers) {
    const std::string base = ChatProof(kKey, kNonce, "p123456789012345", "Ann");
    struct Case {
        const char* what;
        std::string key, nonce, id, name;
    } cases[] = {
        {"another key", kKey + "x", kNonce, "p123456789012345", "Ann"},
        {"another nonce", kKey, std::string(31, '0') + "1", "p123456789012345", "Ann"},
        {"another player", kKey, kNonce, "p123456789012346", "Ann"},
        {"another name", kKey, kNonce, "p123456789012345", "Anne"},
        {"boundary moved into the name", kKey, kNonce, "p12345678901234", "5Ann"},
        {"boundary moved into the id", kKey, kNonce, "p123456789012345A", "nn"},
    };
    for (const Case& c : cases) EXPECT_NE(ChatProof(c.key, c.nonce, c.id, c.name), base) << c.what;
}

TEST(ChatProof, TakesOnlyLowercaseHexNoncesOfSixteenToSixtyFourBytes) {
    struct Case {
        std::string nonce;
        bool ok;
    } cases[] = {
        {std::string(32, 'a'), true},  {std::string(128, '9'), true}, {std::string(31, 'a'), false},
        {std::string(129, 'a'), false}, {std::string(32, 'A'), false}, {std::string(31, 'a') + "g", false},
        {std::string(31, 'a') + "\n", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsChatNonce(c.nonce), c.ok) << c.nonce;
}
