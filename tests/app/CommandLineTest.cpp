/*
 * Runs the built game binary as a child process and checks its exit status, its output and the
 * files it leaves. Each test points HOME and the XDG directories into a temporary directory of its
 * own. The match tests rely on the seed: equal arguments must print equal text. One test forks by
 * hand, because it has to read the output while the game is still running.
 */
#include <gtest/gtest.h>

#include "common/RunProgram.h"
#include "common/TempDir.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using testing_support::RunProgram;

namespace {
struct CommandLine : ::testing::Test {
    testing_support::TempDir home;
    // Both XDG directories lie below the temporary home, so a test can look under data/ and state/
    // there for what the game wrote or left alone.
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
    // A search backwards from position 0 can match only at the very start, so this demands a
    // prefix and not just an occurrence.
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
    // Both runs share one home, so this comparison would also fail if the first match left
    // something behind that changed the second.
    auto again = RunProgram(CROSSRACE_BINARY, args, Env());
    EXPECT_EQ(again.out, first.out);
    // Nothing of the player's own is touched by a runner's match.
    EXPECT_FALSE(std::filesystem::exists(home.File("data/crossrace/preferences.json")));
}

TEST_F(CommandLine, EveryModeAndSeatCountFinishes) {
    for (const char* mode : {"Classic", "Terminate", "Raid", "TeamBattle", "Offline"})
        for (const char* seats : {"2", "3", "4"}) {
            // No --opponents is given, so the default of bots applies. The mode and seat count are
            // streamed into the messages because the loop goes on after a failure, and they tell
            // which of the 15 runs it was.
            auto r = RunProgram(CROSSRACE_BINARY, {"--headless", "--mode", mode, "--seats", seats, "--seed", "11"}, Env());
            EXPECT_EQ(r.status, 0) << mode << " " << seats << ": " << r.err;
            EXPECT_NE(r.out.find("match over"), std::string::npos) << mode << " " << seats;
        }
}

TEST_F(CommandLine, ARealtimeMatchIntoAPipeShowsEachLineAsItHappens) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        for (auto& e : Env()) ::putenv(const_cast<char*>(e.c_str()));
        const char* argv[] = {CROSSRACE_BINARY, "--headless", "--mode", "Offline", "--seed", "5", "--realtime", nullptr};
        ::execv(CROSSRACE_BINARY, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    // The first turn is given 3 s into the match; a held-back output shows nothing by then.
    std::string seen;
    // Leaves 5 s beyond the expected first turn for a slow start, yet ends the test if the game
    // stays silent.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (seen.find("turn ") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd fd{out[0], POLLIN, 0};
        // Waits at most 200 ms at a time, so that the deadline is looked at again even when no
        // output comes. A timeout or an interrupted wait just goes round once more.
        if (::poll(&fd, 1, 200) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        // Zero means that the child's end of the pipe has closed. It can be seen only because the
        // parent closed its own writing end above; otherwise the pipe would still count as open.
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    EXPECT_EQ(seen.rfind("crossrace Offline match", 0), 0u) << seen;
    EXPECT_NE(seen.find("turn    You"), std::string::npos) << seen;
}

TEST_F(CommandLine, AReplayOfARecordedMatchPrintsWhatTheMatchPrinted) {
    const std::string record = home.File("match.jsonl");
    auto live = RunProgram(CROSSRACE_BINARY,
                           {"--headless", "--mode", "Classic", "--seats", "4", "--seed", "4", "--record", record}, Env());
    ASSERT_EQ(live.status, 0) << live.err;
    // The replay is told neither mode, seats nor seed, so equal output shows that the record alone
    // is enough to repeat the match.
    auto replay = RunProgram(CROSSRACE_BINARY, {"--replay", record, "--headless"}, Env());
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, live.out);
    // A headless match writes its record only where it is told to.
    EXPECT_FALSE(std::filesystem::exists(home.File("state/crossrace/matches")));

    // An unreadable record ends with status 2, the same as bad arguments.
    auto missing = RunProgram(CROSSRACE_BINARY, {"--replay", home.File("none.jsonl"), "--headless"}, Env());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}
