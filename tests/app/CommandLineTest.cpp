#include <gtest/gtest.h>

#include "common/RunProgram.h"
#include "common/TempDir.h"
#include "match/MatchRecord.h"
#include "platform/room/wire/FairDice.h"
#include "rules/Computer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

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

// An online match's record: the relay's commitment in the first line, the
// rolls and choices as they were applied, the revealed seed in the last line.
// A person's roll is the seed's fair roll, the computer's the rules core's
// steered roll from the seed's draws.
TEST_F(CommandLine, VerifyChecksARecordsDiceAgainstTheRevealedSeed) {
    namespace wire = engine::room::wire;
    namespace rules = crossrace::rules;
    struct Draws final : rules::Draws {
        wire::SeedStream stream;
        Draws(const wire::Seed& seed, std::uint64_t n) : stream(seed, "roll", n) {}
        int Range(int lo, int hi) override { return stream.Range(lo, hi); }
    };
    wire::Seed seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(200 - i);
    auto write = [&](const std::string& name, const std::string& commitment, const std::string& revealed,
                     bool tamperLast) {
        crossrace::MatchRecord r;
        r.mode = "Classic";
        r.seats = 2;
        r.me = "a";
        r.commitment = commitment;
        r.players = {{0, false, "Ann", "a"}, {1, true, "Robo", "b"}};
        std::string text = crossrace::MatchRecord::HeaderLine(r) + "\n";
        crossrace::MatchRecord::Action turn;
        turn.kind = crossrace::MatchRecord::Action::Kind::Turn;
        turn.turn = "a";
        text += crossrace::MatchRecord::ActionLine(turn) + "\n";
        rules::Match match(rules::Mode::Classic, 2, 0);
        match.SetStrength(1, rules::Strength::Normal);
        match.GiveFirstTurn(0);
        const int kRolls = 12;
        for (int n = 0; n < kRolls; ++n) {
            crossrace::MatchRecord::Action a;
            a.t = n;
            a.seat = match.Turn();
            Draws draws(seed, static_cast<std::uint64_t>(n));
            a.value = a.seat == 1 ? rules::SteeredRoll(match, draws) : wire::FairRoll(seed, static_cast<std::uint64_t>(n));
            if (tamperLast && n == kRolls - 1) a.value = a.value % 6 + 1;
            text += crossrace::MatchRecord::ActionLine(a) + "\n";
            auto out = match.ApplyRoll(a.value);
            if (out.result != rules::RollResult::Choose) continue;
            crossrace::MatchRecord::Action pick;
            pick.kind = crossrace::MatchRecord::Action::Kind::Pawn;
            pick.t = n;
            pick.seat = a.seat;
            pick.pawn = out.legal[0];
            pick.value = a.value;
            text += crossrace::MatchRecord::ActionLine(pick) + "\n";
            match.ApplyChoice(pick.pawn);
        }
        text += crossrace::MatchRecord::RankingLine(20, {{"a", "Ann", 3}, {"b", "Robo", 1}}, revealed) + "\n";
        std::ofstream(home.File(name)) << text;
        return home.File(name);
    };
    wire::Seed other = seed;
    other[5] ^= 0x40;
    struct Case {
        const char* what;
        std::string file;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"honest", write("honest.jsonl", wire::Commitment(seed), wire::ToHex(seed), false), 0,
         "the seed is the one committed to, and all 12 rolls follow from it"},
        {"a roll changed", write("roll.jsonl", wire::Commitment(seed), wire::ToHex(seed), true), 1,
         "the dice do not match the relay's seed: roll 12 (seat "},
        {"another seed revealed", write("seed.jsonl", wire::Commitment(seed), wire::ToHex(other), false), 1,
         "SHA-256 of the revealed seed is not the commitment"},
        {"no commitment", write("offline.jsonl", "", wire::ToHex(seed), false), 2, "holds no relay's dice"},
        {"no such file", home.File("none.jsonl"), 2, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = RunProgram(CROSSRACE_BINARY, {"--verify", c.file}, Env());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    }
    auto extra = RunProgram(CROSSRACE_BINARY, {"--verify", home.File("honest.jsonl"), "--headless"}, Env());
    EXPECT_EQ(extra.status, 2);
    auto help = RunProgram(CROSSRACE_BINARY, {"--help"}, Env());
    EXPECT_NE(help.out.find("--verify FILE"), std::string::npos);
}
