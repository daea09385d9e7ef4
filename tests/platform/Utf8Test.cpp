#include <gtest/gtest.h>

#include "platform/text/Hash.h"
#include "platform/text/Utf8.h"

namespace text = engine::text;

// The game, the relay and the web service count a name with this code, so a
// name the game lets through is one the services take.
TEST(Utf8, ValidTextAndEachWayOfBeingBroken) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
        std::size_t length;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"ascii", "Ann", true, 3, U"Ann"},
        {"two, three and four bytes", "\xc3\xab\xe2\x99\x9e\xf0\x9f\x98\x80", true, 3, U"\u00eb\u265e\U0001F600"},
        {"cut short", "a\xe2\x99", false, 3, U"a\uFFFD\uFFFD"},
        {"overlong", "\xc0\xaf", false, 2, U"\uFFFD\uFFFD"},
        {"surrogate", "\xed\xa0\x80", false, 3, U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, 4, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a continuation byte alone", "\x80z", false, 2, U"\uFFFDz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::IsUtf8(c.bytes), c.valid);
        EXPECT_EQ(text::Length(c.bytes), c.length);
        EXPECT_EQ(text::Decode(c.bytes), c.decoded);
        if (c.valid) {
            EXPECT_EQ(text::Encode(c.decoded), c.bytes);
        }
    }
    // A cut falls between characters, never inside one.
    EXPECT_EQ(text::PrefixBytes("\xc3\xab\xe2\x99\x9e!", 2), 5u);
    EXPECT_EQ(text::PrefixBytes("ab", 5), 2u);
}

TEST(Hash, IsFnv1aAsPublished) {
    EXPECT_EQ(text::Fnv1a32(""), 2166136261u);
    EXPECT_EQ(text::Fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(text::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(text::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
}
