// The text a seeded headless match prints, kept as a digest per run: changes
// that should not alter a match (speed work on the engine, tidying) must leave
// every row as it is. A row changes only when a match is meant to play or read
// differently; then the new digest goes in with the reason in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/RunProgram.h"
#include "common/TempDir.h"

using testing_support::RunProgram;

namespace {

// One command line for the game and the digest its output must have. The first five fields become
// program arguments in Check, and together they identify the row in a failure message.
struct SeededRun {
    const char* mode;
    int seats;
    const char* opponents;
    int seed;
    bool autopilot;
    std::uint64_t digest;  // FNV-1a of the standard output
};

// The bots rows cover five modes, each with 2, 3 and 4 seats, seeds 1 and 7, and autopilot off and
// on, which makes 60. Offline adds 12 more with friends as opponents. A row that matches none of
// the filters given to Check at the end would never run, so a new kind of opponent needs a test of
// its own.
const SeededRun kRuns[] = {
    {"Classic", 2, "bots", 1, false, 0x5fd23aad7d3a5dcdull},
    {"Classic", 2, "bots", 1, true, 0xfcc989f752d74775ull},
    {"Classic", 2, "bots", 7, false, 0x05f06c1e6896d0b2ull},
    {"Classic", 2, "bots", 7, true, 0xf5b1942ee0bc7fbeull},
    {"Classic", 3, "bots", 1, false, 0xe33234da08197a22ull},
    {"Classic", 3, "bots", 1, true, 0x4121ab6c2d639aecull},
    {"Classic", 3, "bots", 7, false, 0x5ad94f1efbf11da4ull},
    {"Classic", 3, "bots", 7, true, 0xcc39f956829a0374ull},
    {"Classic", 4, "bots", 1, false, 0x577015255f471fc8ull},
    {"Classic", 4, "bots", 1, true, 0xc5d42e03959cef61ull},
    {"Classic", 4, "bots", 7, false, 0x6b3b061dca4bbfafull},
    {"Classic", 4, "bots", 7, true, 0x56ca98546cbeca1eull},
    {"Terminate", 2, "bots", 1, false, 0x822bd7b60bc83bcfull},
    {"Terminate", 2, "bots", 1, true, 0x66f2aee178ca44d2ull},
    {"Terminate", 2, "bots", 7, false, 0xa042ac30c3d137f8ull},
    {"Terminate", 2, "bots", 7, true, 0x7e84f7bdb9763ef8ull},
    {"Terminate", 3, "bots", 1, false, 0xa3cedfa4c4b7744bull},
    {"Terminate", 3, "bots", 1, true, 0x6e10de674f18c00full},
    {"Terminate", 3, "bots", 7, false, 0x9fdba952edf61db1ull},
    {"Terminate", 3, "bots", 7, true, 0x1f60a1f58b0b12d6ull},
    {"Terminate", 4, "bots", 1, false, 0x0acabefcf94ffa27ull},
    {"Terminate", 4, "bots", 1, true, 0xf4838414d13cc99aull},
    {"Terminate", 4, "bots", 7, false, 0x42ab5c11055471b2ull},
    {"Terminate", 4, "bots", 7, true, 0x9e47e23006a844c9ull},
    {"Raid", 2, "bots", 1, false, 0x64c5d9cf46fa5cb5ull},
    {"Raid", 2, "bots", 1, true, 0xfb3f1c27f2d0f14eull},
    {"Raid", 2, "bots", 7, false, 0x39af26783433507aull},
    {"Raid", 2, "bots", 7, true, 0x00b881633f1ede10ull},
    {"Raid", 3, "bots", 1, false, 0xf9170ee2096d1d1aull},
    {"Raid", 3, "bots", 1, true, 0x4619e76ec1e683e4ull},
    {"Raid", 3, "bots", 7, false, 0x2144832df1d713c9ull},
    {"Raid", 3, "bots", 7, true, 0xec156162eef6e482ull},
    {"Raid", 4, "bots", 1, false, 0x4bbb84ff1b986740ull},
    {"Raid", 4, "bots", 1, true, 0x2e0d3af5de889decull},
    {"Raid", 4, "bots", 7, false, 0x80cde6f0827cab2dull},
    {"Raid", 4, "bots", 7, true, 0x02bfc5bb088738afull},
    {"TeamBattle", 2, "bots", 1, false, 0x23c6e8044e8dd4ccull},
    {"TeamBattle", 2, "bots", 1, true, 0x627123df169110afull},
    {"TeamBattle", 2, "bots", 7, false, 0xe3c6f2c2f9a24611ull},
    {"TeamBattle", 2, "bots", 7, true, 0xf90802157ec57da4ull},
    {"TeamBattle", 3, "bots", 1, false, 0x8ee85609466a759full},
    {"TeamBattle", 3, "bots", 1, true, 0x9dda377a6e89983bull},
    {"TeamBattle", 3, "bots", 7, false, 0x35a7ca74bb4cdd91ull},
    {"TeamBattle", 3, "bots", 7, true, 0x1243119a294a4619ull},
    {"TeamBattle", 4, "bots", 1, false, 0xc8d140b18e63d1e5ull},
    {"TeamBattle", 4, "bots", 1, true, 0xcc33976185a944bbull},
    {"TeamBattle", 4, "bots", 7, false, 0xbcf00a75fcb8185full},
    {"TeamBattle", 4, "bots", 7, true, 0xb2be6f6218c244dfull},
    {"Offline", 2, "bots", 1, false, 0xe999c0c55f79f7a0ull},
    {"Offline", 2, "bots", 1, true, 0xd3778553ab0da08aull},
    {"Offline", 2, "bots", 7, false, 0x043d8f5ee4a84735ull},
    {"Offline", 2, "bots", 7, true, 0x62864abce7ecaef5ull},
    {"Offline", 3, "bots", 1, false, 0x058be9e7bdead38bull},
    {"Offline", 3, "bots", 1, true, 0x270b8d0386ddae1full},
    {"Offline", 3, "bots", 7, false, 0xf0a1207106b41ab5ull},
    {"Offline", 3, "bots", 7, true, 0xa54a913cd9310e7dull},
    {"Offline", 4, "bots", 1, false, 0x68fac1e149c72281ull},
    {"Offline", 4, "bots", 1, true, 0xb9028192048790b4ull},
    {"Offline", 4, "bots", 7, false, 0xb60efbb5a5fc6eb8ull},
    {"Offline", 4, "bots", 7, true, 0xc4c814738e8314fbull},
    {"Offline", 2, "friends", 1, false, 0xb669b50ea5b668dcull},
    {"Offline", 2, "friends", 1, true, 0xe956413b41113f8dull},
    {"Offline", 2, "friends", 7, false, 0x17863ee40ee15b66ull},
    {"Offline", 2, "friends", 7, true, 0x6406108a1cb0272cull},
    {"Offline", 3, "friends", 1, false, 0x941b068693e00bd8ull},
    {"Offline", 3, "friends", 1, true, 0xa9dd56dcb99e2de4ull},
    {"Offline", 3, "friends", 7, false, 0x637354e75aabfe26ull},
    {"Offline", 3, "friends", 7, true, 0x3d3948e3e8ffc4b8ull},
    {"Offline", 4, "friends", 1, false, 0x4d034ed791a22183ull},
    {"Offline", 4, "friends", 1, true, 0x533d6aa8d2235162ull},
    {"Offline", 4, "friends", 7, false, 0x39af3d1f7909bc39ull},
    {"Offline", 4, "friends", 7, true, 0xd38d525380e23a07ull},
};

// Hashes the text byte by byte, first xor and then multiply, with the product wrapping modulo
// 2^64. Empty text gives the starting value unchanged. For "a" (0x61) the low byte 0x25 becomes
// 0x44, and the multiplication then gives 0xaf63dc4c8601ec8c.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The bytes must be unsigned. A signed char above 0x7f would be sign-extended and flip the
    // upper bits of h as well, giving other digests on platforms where char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Runs the game once for each row the filter accepts and compares the digest of its standard
// output. It returns void because ASSERT_EQ leaves the function with a plain return. The filter is
// a bare function pointer, so the lambdas passed in can't capture anything.
void Check(bool (*wanted)(const SeededRun&)) {
    // One temporary home serves all runs of a call, so files a run leaves there are still present
    // for the next. The variables below point the program at it instead of the home of whoever
    // runs the tests.
    testing_support::TempDir home;
    const std::vector<std::string> env = {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.File("data"),
                                          "XDG_STATE_HOME=" + home.File("state")};
    for (const SeededRun& run : kRuns) {
        if (!wanted(run)) continue;
        std::vector<std::string> args = {"--headless", "--mode",  run.mode, "--seats", std::to_string(run.seats),
                                         "--opponents", run.opponents, "--seed", std::to_string(run.seed)};
        if (run.autopilot) args.push_back("--autopilot");
        auto r = RunProgram(CROSSRACE_BINARY, args, env);
        char row[160];
        // Writes the row in the form used in kRuns, with the digest just computed, so it can be
        // pasted over the old one once a comma is added. %016llx keeps leading zeros, as in
        // 0x00b881633f1ede10.
        std::snprintf(row, sizeof row, "{\"%s\", %d, \"%s\", %d, %s, 0x%016llxull}", run.mode, run.seats,
                      run.opponents, run.seed, run.autopilot ? "true" : "false",
                      static_cast<unsigned long long>(Fnv1a(r.out)));
        // A failed exit status ends the whole call, leaving later rows unrun, and shows the
        // standard error, which is not part of the digest.
        ASSERT_EQ(r.status, 0) << row << "\n" << r.err;
        // Catches a run that exits normally without finishing its match, whose digest should not
        // be taken into the table.
        EXPECT_NE(r.out.find("match over"), std::string::npos) << row;
        // A mismatch doesn't stop the loop, so one run of the tests lists each changed row with
        // its new digest.
        EXPECT_EQ(Fnv1a(r.out), run.digest) << "now " << row;
    }
}

}  // namespace

TEST(SeededOutput, AgainstTheComputer) {
    // The names are wrapped in std::string because comparing two const char pointers would compare
    // addresses. This filter takes 30 rows, the next test the other 30 with bots.
    Check([](const SeededRun& r) { return std::string(r.opponents) == "bots" && !r.autopilot; });
}

TEST(SeededOutput, AgainstTheComputerWithTheLocalSeatPlayed) {
    Check([](const SeededRun& r) { return std::string(r.opponents) == "bots" && r.autopilot; });
}

TEST(SeededOutput, FriendsOnOneDevice) {
    // Takes the 12 friends rows, with and without autopilot.
    Check([](const SeededRun& r) { return std::string(r.opponents) == "friends"; });
}
