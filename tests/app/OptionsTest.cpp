#include <gtest/gtest.h>

#include "app/Options.h"

using crossrace::app::ParseOptions;

TEST(Options, ReadsTheFlags) {
    std::string error;
    auto o = ParseOptions({"--headless", "--frames", "30", "--seed", "7", "--verbose"}, error);
    // Must be an ASSERT: the lines below dereference the result, so the test has to stop here when
    // there is none, and it then prints the parser's own reason.
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->seed, 7u);
}

TEST(Options, AMatchDefaultsToFourSeatsAgainstBots) {
    std::string error;
    // Neither --seats nor --opponents is passed, so the values checked for them below can come
    // only from the defaults.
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
    // Some rows mark the edge of a rule. "12x" begins with digits but is refused, so a number must
    // be read to its end. An empty file name after --screenshot counts as given and gets its own
    // message, not the one for a missing option. "50x9000" is well formed but has 50 below 100 and
    // 9000 above 8192, and it shares its message with "1920", which has no height at all.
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
        // A fresh string for each row, so a refusal that set no message would show up as empty
        // text instead of passing on the previous row's.
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(Options, TheComputersStrengthIsAMatchSettingAgainstBots) {
    std::string error;
    // Accepted without --opponents because a match is against bots by default, which is what
    // --bots needs.
    auto o = ParseOptions({"--headless", "--mode", "Classic", "--bots", "hard"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->bots, "hard");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // The last row asks for friends in Offline mode, so the computer's strength has nothing to act
    // on and the message names --bots, although "easy" is a valid value.
    const Case cases[] = {
        {{"--headless", "--mode", "Classic", "--bots", "expert"}, "--bots must be easy, normal or hard, not 'expert'"},
        {{"--bots", "easy"}, "--bots works only with --headless --mode"},
        {{"--headless", "--mode", "Offline", "--opponents", "friends", "--bots", "easy"},
         "--bots sets how the computer plays; it needs --opponents bots"},
    };
    for (auto& c : cases) {
        // One string serves all the rows here, so each refusal must replace the earlier text and
        // not add to it.
        EXPECT_FALSE(ParseOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(Options, AnOnlineMatchTakesItsSettingsAndRefusesWhatDoesNotFit) {
    std::string error;
    auto o = ParseOptions({"--headless", "--online", "--mode", "Classic", "--seats", "2", "--stake", "12.5", "--name",
                           "Ann", "--speed", "20", "--autopilot"},
                          error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->IsOnlineMatch());
    EXPECT_EQ(o->online.stake, 12.5);
    EXPECT_EQ(o->online.name, "Ann");
    EXPECT_EQ(o->online.speed, 20);
    EXPECT_EQ(crossrace::app::StakeText(12.5f), "12.5");
    EXPECT_EQ(crossrace::app::StakeText(10.0f), "10");

    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--headless", "--online"}, "--online plays a whole match: it needs --headless and --mode"},
        {{"--headless", "--online", "--mode", "Offline"},
         "--online needs a mode played online: Classic, Terminate, Raid or TeamBattle"},
        {{"--headless", "--mode", "Classic", "--stake", "10"},
         "--stake, --name, --token, --private-create, --private-join, --watch, --speed, --lobby and --no-bots need "
         "--online"},
        {{"--headless", "--online", "--mode", "Classic", "--watch", "1234567"},
         "--watch needs a private room's code of six digits, not '1234567'"},
        {{"--headless", "--online", "--mode", "Classic", "--watch", "123456", "--private-join", "123456"},
         "--watch follows a match without a seat: it takes no room, stake or lobby of its own"},
        {{"--headless", "--online", "--mode", "Classic", "--no-bots"},
         "--no-bots is the lobby's setting: it needs --lobby"},
        {{"--headless", "--online", "--mode", "Classic", "--stake", "-1"},
         "--stake needs an amount from 0 to 1000000, not '-1'"},
        {{"--headless", "--online", "--mode", "Classic", "--speed", "0"},
         "--speed needs a factor above 0 and up to 100, not '0'"},
        {{"--headless", "--online", "--mode", "Classic", "--private-join", "12345"},
         "--private-join needs a code of six digits, not '12345'"},
        {{"--headless", "--online", "--mode", "Classic", "--private-create", "--private-join", "123456"},
         "--private-create and --private-join do not go together"},
        {{"--headless", "--online", "--mode", "Classic", "--name", "Ann", "--token", "t"},
         "--name signs in as a new guest; a --token already names its player"},
    };
    for (auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseOptions(c.args, why));
        EXPECT_EQ(why, c.reason);
    }
}

// Without --headless, --autopilot plays a match in the window by itself.
TEST(Options, TheWindowsAutopilotPlaysAModeOfflineOrOnline) {
    std::string error;
    auto offline = ParseOptions({"--autopilot", "--mode", "Offline", "--shots", "pictures"}, error);
    ASSERT_TRUE(offline) << error;
    EXPECT_TRUE(offline->IsWindowAutopilot());
    EXPECT_EQ(offline->shots, "pictures");
    auto online = ParseOptions({"--autopilot", "--online", "--mode", "Raid", "--seats", "2", "--stake", "10"}, error);
    ASSERT_TRUE(online) << error;
    EXPECT_TRUE(online->IsWindowAutopilot());
    EXPECT_FALSE(ParseOptions({"--headless", "--mode", "Offline", "--autopilot"}, error)->IsWindowAutopilot());

    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--shots", "pictures"},
         "--shots saves what the window's autopilot shows: it needs --autopilot without --headless"},
        {{"--autopilot"}, "--seats, --opponents, --autopilot and --realtime need --mode"},
        {{"--autopilot", "--mode", "Offline", "--frames", "3"},
         "--frames, --mode, --seats, --opponents, --autopilot, --realtime and --screenshot work only with "
         "--headless"},
    };
    for (auto& [args, reason] : refused) {
        std::string why;
        EXPECT_FALSE(ParseOptions(args, why));
        EXPECT_EQ(why, reason);
    }
}
