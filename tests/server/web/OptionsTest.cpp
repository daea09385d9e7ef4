#include <gtest/gtest.h>

#include "Options.h"

using crossrace::web::ParseOptions;

TEST(WebOptions, TakesEverySettingAndKeepsTheDefaultsOfTheRest) {
    auto parsed = ParseOptions({"--listen", "[::1]:0", "--threads", "8", "--public-url", "https://x.example/",
                                "--token-lifetime", "60", "--db", "a.db"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& o = *parsed.options;
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.threads, 8);
    EXPECT_EQ(o.publicUrl, "https://x.example");
    EXPECT_EQ(o.tokenSeconds, 60);
    EXPECT_EQ(o.db, "a.db");
    EXPECT_EQ(o.maxConnections, 8192);
}

TEST(WebOptions, RefusesBadArgumentsWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--threads"}, "--threads needs a value"},
        {{"--threads", "0"}, "--threads wants a number from 1 to 1024"},
        {{"--listen", "7650"}, "--listen wants HOST:PORT, not 7650"},
        {{"--db", ""}, "--db wants a file name"},
        {{"--picture-quota", "-5"}, "--picture-quota wants a whole number above 0"},
        {{"--public-url", "ftp://x"}, "--public-url wants an http:// or https:// address"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.reason;
        EXPECT_EQ(parsed.error, c.reason);
    }
}
