/*
 * Tests the preferences store and the JSON file behind it. A typical test opens the file, sets
 * values, opens the file again and checks what was read back. The store is static, so opening it
 * anew replaces the values in memory. Other tests damage the file, block it, or kill a writing
 * process, and check what the store keeps and reports.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "platform/prefs/Preferences.h"

using engine::Preferences;

namespace {
struct Prefs : ::testing::Test {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    // The folder does not exist at first. Tests that open the store without calling Write rely on
    // the store to create it.
    std::string file = dir.File("crossrace/preferences.json");

    // An output stream does not create folders, so the parent is made first.
    void Write(const std::string& text) {
        std::filesystem::create_directories(dir.File("crossrace"));
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
}  // namespace

TEST_F(Prefs, ValuesSurviveARestart) {
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetString("login", "yes");
    Preferences::SetInt("win", 3);
    // Quotes, a line end and a letter outside ASCII all have to survive the way through JSON text.
    Preferences::SetString("name", "Zoë \"the\" winner\n");
    // Empties the store in memory, so the values found after the next Open can only have come from
    // the file.
    Preferences::OpenInMemory();
    EXPECT_FALSE(Preferences::HasKey("login"));

    ASSERT_TRUE(Preferences::Open(file));
    EXPECT_EQ(Preferences::GetString("login"), "yes");
    EXPECT_EQ(Preferences::GetInt("win"), 3);
    EXPECT_EQ(Preferences::GetString("name"), "Zoë \"the\" winner\n");
    // A key read as the other kind gives the default.
    EXPECT_EQ(Preferences::GetInt("login", -5), -5);
    EXPECT_EQ(Preferences::GetString("win", "none"), "none");
}

// The file must be readable and writable by its owner alone, and its folder must give nothing to
// group or others.
TEST_F(Prefs, OnlyTheOwnerMayReadTheFile) {
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetString("token", "secret");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.File("crossrace").c_str(), &st), 0);
    // The mask 0077 picks out the group and other bits; the owner's bits are left unchecked.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(Prefs, DeleteAllEmptiesTheStoreAndTheFile) {
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetInt("win", 1);
    Preferences::SetString("date", "x");
    Preferences::DeleteAll();
    EXPECT_FALSE(Preferences::HasKey("win"));
    // Opening again reads the file, so a deletion made only in memory would be caught here.
    ASSERT_TRUE(Preferences::Open(file));
    EXPECT_FALSE(Preferences::HasKey("date"));
}

// Each damaged text must make Open return false, give one error line and leave an empty store.
TEST_F(Prefs, ADamagedFileGivesAnEmptyStoreAndAnErrorLine) {
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetString("login", "yes");
    Preferences::SetInt("win", 12);
    // Half of a genuine file serves as the truncated case, so the text is what the store itself
    // writes, cut off midway.
    std::string whole = Read(file);

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"garbage", "\x01\x02not a preferences file\xff"},
        {"wrong shape", R"({"format":1,"values":{"win":{"int":"twelve"}}})"},
        {"out of range", R"({"format":1,"values":{"win":{"int":99999999999}}})"},
        {"past the signed 64-bit range", R"({"format":1,"values":{"win":{"int":18446744073709551615}}})"},
        {"unknown format", R"({"format":7,"values":{}})"},
        {"empty", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.text);
        // Removes the lines of the previous case, so the count of one below belongs to this Open
        // alone.
        log.Clear();
        EXPECT_FALSE(Preferences::Open(file));
        EXPECT_FALSE(Preferences::HasKey("login"));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines().at(0).first, engine::Log::Level::Error);
        // The damaged file is kept aside, and the store works on.
        EXPECT_EQ(Read(file + ".damaged"), c.text);
        // The failed Open must still leave the store tied to the original path: this value is
        // written there and found again by the next Open.
        Preferences::SetInt("win", 1);
        ASSERT_TRUE(Preferences::Open(file));
        EXPECT_EQ(Preferences::GetInt("win"), 1);
    }
}

TEST_F(Prefs, AFileThatCannotBeReadIsLeftAloneAndTheStoreStaysInMemory) {
    // A folder where the file should be reads as an error, even for root.
    std::filesystem::create_directories(file + "/inside");
    EXPECT_FALSE(Preferences::Open(file));
    EXPECT_TRUE(log.HasError("Preferences file " + file +
                             " could not be read; starting with empty preferences that are not saved, the file is "
                             "left as it is"));
    Preferences::SetString("login", "yes");
    EXPECT_EQ(Preferences::GetString("login"), "yes");
    // An empty path marks a store without a file behind it, so setting a value works but nothing
    // is saved.
    EXPECT_TRUE(Preferences::Path().empty());
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

TEST_F(Prefs, DetachKeepsTheValuesAndNoLongerWritesTheFile) {
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetString("PlayerName", "Ana");
    // Kept as raw bytes, so any rewrite that changes the file after Detach shows up in the
    // comparison.
    std::string before = Read(file);
    Preferences::Detach();
    EXPECT_EQ(Preferences::GetString("PlayerName"), "Ana");
    Preferences::SetInt("loss", 1);
    EXPECT_EQ(Read(file), before);
}

// A child process writes without pause and is killed at some moment; the parent then opens the
// file and checks that the value is whole.
TEST_F(Prefs, AKillDuringAWriteLeavesTheOldOrTheNewFileWhole) {
    ASSERT_TRUE(Preferences::Open(file));
    // Gives the file a valid value numbered 0, in case a child is killed before its first write.
    Preferences::SetString("blob", "0:");
    // Values whose text says which write they came from.
    auto valueOf = [](int i) { return std::to_string(i) + ":" + std::string(200000, static_cast<char>('a' + i % 26)); };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child loops until it is killed, so it does not run on into the rest of the test.
        if (child == 0) {
            Preferences::Open(file);
            for (int i = 1;; ++i) Preferences::SetString("blob", valueOf(i));
        }
        // The delays are 5, 12, 19, 26, 33 and 40 ms, so the kills fall at different points of the
        // writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that the writer is gone before the file is opened.
        int status = 0;
        ::waitpid(child, &status, 0);

        log.Clear();
        ASSERT_TRUE(Preferences::Open(file)) << "the file was left damaged";
        std::string v = Preferences::GetString("blob");
        auto colon = v.find(':');
        ASSERT_NE(colon, std::string::npos);
        int i = std::stoi(v.substr(0, colon));
        if (i > 0) {
            // The number in front tells which text to expect. For 1 it is "1:" and 200000 times
            // the letter b, so a mixture of two writes or a short one would differ.
            EXPECT_EQ(v, valueOf(i));
        }
        EXPECT_TRUE(log.lines().empty());
    }
    // Leftover temporary files of killed writers are cleared away on open.
    for (auto& e : std::filesystem::directory_iterator(dir.File("crossrace")))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}
