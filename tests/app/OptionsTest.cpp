#include <gtest/gtest.h>

#include "app/Options.h"

using crossrace::app::ParseOptions;

TEST(Options, ReadsTheFlags) {
    std::string error;
    auto o = ParseOptions({"--headless", "--frames", "30", "--seed", "7"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->seed, 7u);
}

TEST(Options, RefusesBadArgumentsWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--seed"}, "--seed needs a number"},
        {{"--seed", "-3"}, "--seed needs a whole number from 0 up, not '-3'"},
        {{"--seed", "12x"}, "--seed needs a whole number from 0 up, not '12x'"},
        {{"--headless", "--frames", "many"}, "--frames needs a whole number from 0 up, not 'many'"},
        {{"--frames", "3"}, "--frames works only with --headless"},
        {{"--fly"}, "unknown argument '--fly'"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}
