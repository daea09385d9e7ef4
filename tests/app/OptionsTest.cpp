#include <gtest/gtest.h>

#include "app/Options.h"

using crossrace::app::ParseOptions;

TEST(Options, ReadsTheFlags) {
    std::string error;
    auto o = ParseOptions({"--headless", "--frames", "30", "--seed", "7", "--verbose"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->seed, 7u);
}

TEST(Options, AMatchDefaultsToFourSeatsAgainstBots) {
    std::string error;
    auto o = ParseOptions({"--headless", "--mode", "Offline", "--autopilot"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->IsMatch());
    EXPECT_EQ(o->seats, 4);
    EXPECT_EQ(o->opponents, "bots");
    EXPECT_TRUE(o->autopilot);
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
        {{"--frames", "3"},
         "--frames, --mode, --seats, --opponents, --autopilot, --realtime and --screenshot work only with "
         "--headless"},
        {{"--fly"}, "unknown argument '--fly'"},
        {{"--headless", "--mode", "classic"},
         "--mode must be one of Classic, Terminate, Raid, TeamBattle, Offline, not 'classic'"},
        {{"--headless", "--mode", "Raid", "--opponents", "friends"},
         "--mode Raid is played only against bots (--opponents bots)"},
        {{"--headless", "--mode", "Offline", "--seats", "5"}, "--seats must be 2, 3 or 4, not 5"},
        {{"--headless", "--seats", "3"}, "--seats, --opponents, --autopilot and --realtime need --mode"},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot needs --scene NAME"},
        {{"--headless", "--scene", "menu"}, "--scene works only with --screenshot"},
        {{"--headless", "--screenshot", "", "--scene", "menu"}, "--screenshot needs a file name"},
        {{"--headless", "--size", "1920x1080"}, "--size works only with --screenshot"},
        {{"--headless", "--screenshot", "a.png", "--scene", "menu", "--size", "1920"},
         "--size needs WIDTHxHEIGHT in pixels, each from 100 to 8192, not '1920'"},
        {{"--headless", "--screenshot", "a.png", "--scene", "menu", "--size", "50x9000"},
         "--size needs WIDTHxHEIGHT in pixels, each from 100 to 8192, not '50x9000'"},
        {{"--headless", "--mode", "Offline", "--frames", "10"},
         "--mode plays a match to its end; it cannot be combined with --screenshot, --scene or --frames"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(Options, TheComputersStrengthIsAMatchSettingAgainstBots) {
    std::string error;
    auto o = ParseOptions({"--headless", "--mode", "Classic", "--bots", "hard"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->bots, "hard");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--headless", "--mode", "Classic", "--bots", "expert"}, "--bots must be easy, normal or hard, not 'expert'"},
        {{"--bots", "easy"}, "--bots works only with --headless --mode"},
        {{"--headless", "--mode", "Offline", "--opponents", "friends", "--bots", "easy"},
         "--bots sets how the computer plays; it needs --opponents bots"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(ParseOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}
