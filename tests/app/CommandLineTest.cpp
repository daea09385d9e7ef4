#include <gtest/gtest.h>

#include "common/RunProgram.h"
#include "common/TempDir.h"

#include <filesystem>

using testing_support::RunProgram;

namespace {
struct CommandLine : ::testing::Test {
    testing_support::TempDir home;
    std::vector<std::string> Env() const {
        return {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.File("data"), "XDG_STATE_HOME=" + home.File("state")};
    }
};
}  // namespace

TEST_F(CommandLine, HelpAndVersion) {
    auto help = RunProgram(CROSSRACE_BINARY, {"--help"}, Env());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: crossrace"), std::string::npos);
    auto version = RunProgram(CROSSRACE_BINARY, {"--version"}, Env());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("crossrace ", 0), 0u);
}

TEST_F(CommandLine, BadArgumentsExitWithStatusTwo) {
    auto r = RunProgram(CROSSRACE_BINARY, {"--frames", "x"}, Env());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("crossrace: "), std::string::npos);
    EXPECT_NE(r.err.find("usage: "), std::string::npos);
}

TEST_F(CommandLine, HeadlessRunsFramesFromTheStartSceneAndExits) {
    auto r = RunProgram(CROSSRACE_BINARY, {"--headless", "--frames", "20", "--seed", "3"}, Env());
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CommandLine, AHeadlessMatchPlaysToTheRankingTheSameWayForTheSameSeed) {
    std::vector<std::string> args = {"--headless", "--mode", "Offline", "--seats", "4", "--opponents", "bots",
                                     "--seed", "7", "--autopilot"};
    auto first = RunProgram(CROSSRACE_BINARY, args, Env());
    ASSERT_EQ(first.status, 0) << first.err;
    for (const char* line : {"turn    You", "roll    You", "move    You pawn", "ranking\n", "Your Rank : ", "YOU Got : "})
        EXPECT_NE(first.out.find(line), std::string::npos) << line;
    auto again = RunProgram(CROSSRACE_BINARY, args, Env());
    EXPECT_EQ(again.out, first.out);
    // Nothing of the player's own is touched by a runner's match.
    EXPECT_FALSE(std::filesystem::exists(home.File("data/crossrace/preferences.json")));
}

TEST_F(CommandLine, EveryModeAndSeatCountFinishes) {
    for (const char* mode : {"Classic", "Terminate", "Raid", "TeamBattle", "Offline"})
        for (const char* seats : {"2", "3", "4"}) {
            auto r = RunProgram(CROSSRACE_BINARY, {"--headless", "--mode", mode, "--seats", seats, "--seed", "11"}, Env());
            EXPECT_EQ(r.status, 0) << mode << " " << seats << ": " << r.err;
            EXPECT_NE(r.out.find("match over"), std::string::npos) << mode << " " << seats;
        }
}
