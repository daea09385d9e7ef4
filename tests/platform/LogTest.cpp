/*
 * Checks where log lines go: to a file with rotation and buffering, to added sinks and to the
 * terminal. The log is reached through static calls, so its settings carry over from one test to
 * the next. The fixture therefore turns the terminal off before a test and closes the file after
 * it. File tests write through Log and then read the file back from disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TempDir.h"
#include "platform/log/Log.h"

using engine::Log;
namespace fs = std::filesystem;

namespace {
// A file that does not exist reads as empty text, just like an empty one.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A log file of this size that begins with the text.
void Make(const std::string& path, const std::string& text, std::uintmax_t size) {
    Write(path, text);
    // Growing a file this way fills it with zero bytes after the text, so a large log costs no
    // large write.
    fs::resize_file(path, size);
}

struct LogFile : ::testing::Test {
    testing_support::TempDir dir;
    std::string path = dir.File("crossrace.log");
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::CloseFile(); }
};
}  // namespace

// Rotation needs a size above the limit and nobody else holding the file; a size equal to the
// limit is still left alone.
TEST_F(LogFile, IsRotatedAtOpeningWhenTooBigKeepingThree) {
    struct Case {
        const char* name;
        std::uintmax_t size;
        bool heldElsewhere;  // another process has it open for its log
        bool rotated;
    };
    const Case cases[] = {
        {"small", 1000, false, false},
        {"at the limit", Log::kRotateAbove, false, false},
        {"over the limit", Log::kRotateAbove + 1, false, true},
        {"over the limit but in use", Log::kRotateAbove + 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its log and numbered copies behind, and these would blur the
        // next result.
        for (auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        Make(path, "current", c.size);
        for (int i = 1; i <= 3; ++i) Write(path + "." + std::to_string(i), "old " + std::to_string(i));

        // The file is opened in every case but locked in one, so it is the lock and not the open
        // descriptor that holds rotation back. A flock belongs to the open file, so this second
        // opening stands in for another process.
        int other = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(other, 0);
        if (c.heldElsewhere) {
            ASSERT_EQ(flock(other, LOCK_SH), 0);
        }
        ASSERT_TRUE(Log::OpenFile(path));
        Log::Error("new line");
        Log::CloseFile();
        ::close(other);

        if (c.rotated) {
            EXPECT_EQ(Read(path), "error new line\n");
            // The old log moves to .1, the former .1 to .2 and .2 to .3. The former .3 is dropped,
            // as the missing .4 confirms.
            EXPECT_EQ(Read(path + ".1").substr(0, 7), "current");
            EXPECT_EQ(Read(path + ".2"), "old 1");
            EXPECT_EQ(Read(path + ".3"), "old 2");
            EXPECT_FALSE(fs::exists(path + ".4"));
        } else {
            // Without rotation the line is appended: "error new line" is 14 characters and its
            // line end makes 15.
            EXPECT_EQ(fs::file_size(path), c.size + 15);
            EXPECT_EQ(Read(path + ".1"), "old 1");
            EXPECT_EQ(Read(path + ".3"), "old 3");
        }
    }
}

TEST_F(LogFile, IsWrittenOnErrorLinesAndWhenClosedNotAfterEveryLine) {
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Info("one");
    Log::GameInfo("two");
    EXPECT_EQ(Read(path), "") << "information waits in the buffer";
    // An error line also brings out the information lines buffered before it, so the file keeps
    // their order.
    Log::GameError("three");
    EXPECT_EQ(Read(path), "info  one\ninfo  two\nerror three\n");
    Log::Info("four");
    Log::Flush();
    EXPECT_EQ(Read(path), "info  one\ninfo  two\nerror three\ninfo  four\n");
    Log::Info("five");
    Log::CloseFile();
    EXPECT_EQ(Read(path), "info  one\ninfo  two\nerror three\ninfo  four\ninfo  five\n");
}

// Files, sinks and the terminal are switched on and off in turn; any one of them is enough to end
// the quiet.
TEST_F(LogFile, IsQuietExactlyWhileNothingTakesLines) {
    ASSERT_TRUE(Log::Quiet()) << "the terminal is off and nothing else listens";
    ASSERT_TRUE(Log::OpenFile(path));
    EXPECT_FALSE(Log::Quiet()) << "a file";
    Log::CloseFile();
    EXPECT_TRUE(Log::Quiet());
    int a = Log::AddSink([](Log::Level, std::string_view) {});
    int b = Log::AddSink([](Log::Level, std::string_view) {});
    // Removal goes by the number AddSink returned, so the second sink stays although both do the
    // same.
    Log::RemoveSink(a);
    EXPECT_FALSE(Log::Quiet()) << "one sink left";
    Log::RemoveSink(b);
    EXPECT_TRUE(Log::Quiet());
    Log::SetStderr(true);
    EXPECT_FALSE(Log::Quiet()) << "the terminal";
    Log::SetStderr(false);
    EXPECT_TRUE(Log::Quiet());
}

TEST(LogTerminal, ShowsOnlyTheProgramsOwnErrorsUnlessVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        // Set here because the fixture's tests switch the terminal off and the setting outlasts
        // them.
        Log::SetStderr(true);
        Log::SetVerbose(verbose);
        ::testing::internal::CaptureStderr();
        Log::Info("program info");
        Log::Error("program error");
        Log::GameInfo("game info");
        Log::GameError("game error");
        std::string shown = ::testing::internal::GetCapturedStderr();
        // Terminal lines carry no level in front, unlike those in the file. Without verbose, even
        // an error logged by the game stays hidden.
        EXPECT_EQ(shown, verbose ? "program info\nprogram error\ngame info\ngame error\n" : "program error\n");
    }
}
