#include <gtest/gtest.h>

#include "common/RunProgram.h"
#include "common/TempDir.h"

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
