// The screenshot and window commands of the crossrace program.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/RunProgram.h"
#include "common/TempDir.h"

using testing_support::RunProgram;

namespace {
// Each test runs the built program as a child process with a fresh temporary home, so what it
// checks is the exit status, the printed text and the files left behind.
struct Command : ::testing::Test {
    testing_support::TempDir home;
    // Data and state folders are pointed into the temporary home, so a run cannot touch the real
    // user's files. Both display variables are empty, which stands for a machine without a
    // display.
    std::vector<std::string> Env() const {
        return {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.File("data"),
                "XDG_STATE_HOME=" + home.File("state"), "DISPLAY=", "WAYLAND_DISPLAY="};
    }
};
}  // namespace

TEST_F(Command, AScreenshotIsAPngOfTheWholeCanvasMadeWithoutADisplay) {
    std::string file = home.File("start.png");
    auto r = RunProgram(CROSSRACE_BINARY,
                        {"--headless", "--screenshot", file, "--scene", "start", "--frames", "5"}, Env());
    ASSERT_EQ(r.status, 0) << r.err;
    // The path is printed on standard output, where a script can pick it up.
    EXPECT_NE(r.out.find(file), std::string::npos);
    // Decoding the file shows that it is a real image, which its existence alone would not.
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    // With no --size the picture has the upright canvas size, 1080 wide and 1920 high.
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    SDL_FreeSurface(png);
}

TEST_F(Command, AScreenshotTakesTheSizeItIsGiven) {
    std::string file = home.File("wide.png");
    // --size is width first, then height.
    auto r = RunProgram(CROSSRACE_BINARY,
                        {"--headless", "--screenshot", file, "--scene", "offlineplay", "--size", "1920x1080"}, Env());
    ASSERT_EQ(r.status, 0) << r.err;
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 1920);
    EXPECT_EQ(png->h, 1080);
    SDL_FreeSurface(png);
}

TEST_F(Command, ADisplayThatDoesNotAnswerIsNoDisplay) {
    std::vector<std::string> env = Env();
    // The variable is set but connecting fails, and the outcome must be the same as with none set.
    env.push_back("DISPLAY=:87");  // nobody serves this one
    auto r = RunProgram(CROSSRACE_BINARY, {}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("crossrace: no display found"), std::string::npos) << r.err;
}

TEST_F(Command, AScreenshotRecordsNothingInThePlayersPreferences) {
    // Long enough for the match to end and its ranking to record a result.
    auto r = RunProgram(CROSSRACE_BINARY,
                        {"--headless", "--screenshot", home.File("end.png"), "--scene", "offlineplay", "--frames",
                         "150000"},
                        Env());
    ASSERT_EQ(r.status, 0) << r.err;
    // Env puts the data folder here, so a saved preference would appear at this path.
    EXPECT_FALSE(std::filesystem::exists(home.File("data/crossrace/preferences.json")));
}

TEST_F(Command, AScreenshotOfAnUnknownSceneNamesTheScenesThatExist) {
    std::string file = home.File("x.png");
    auto r = RunProgram(CROSSRACE_BINARY, {"--headless", "--screenshot", file, "--scene", "nowhere"}, Env());
    // A wrong argument exits with 2, while a missing display or a failed write exits with 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no scene \"nowhere\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"start\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Command, AScreenshotThatCannotBeWrittenSaysSo) {
    // The parent folder does not exist, and the program is expected to fail instead of creating
    // it.
    auto r = RunProgram(CROSSRACE_BINARY,
                        {"--headless", "--screenshot", home.File("missing/folder/x.png"), "--scene", "start"},
                        Env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST_F(Command, WithoutADisplayTheWindowPointsToTheHeadlessCommands) {
    auto r = RunProgram(CROSSRACE_BINARY, {}, Env());
    EXPECT_EQ(r.status, 1);
    std::size_t at = r.err.find("crossrace: no display found");
    ASSERT_NE(at, std::string::npos) << r.err;
    // Cuts out the single line that starts at the message, so both hints must stand on that line.
    // Without a newline after it, the length is simply too large and substr takes the rest.
    std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find("crossrace --headless --mode Offline --autopilot"), std::string::npos);
    EXPECT_NE(line.find("--screenshot"), std::string::npos);
}
