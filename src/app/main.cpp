#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runners.h"
#include "app/WindowAutopilot.h"
#include "app/WindowModule.h"
#include "match/MatchRecorder.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "scenes/SceneNames.h"

namespace {

// An empty variable counts as unset. With only HOME=/root the result is
// /root/.local/state/crossrace/crossrace.log; with neither variable set, the path is relative to
// the working directory.
std::string LogPath() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "state";
    }
    return (base / "crossrace" / "crossrace.log").string();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace crossrace;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseOptions(args, error);
    if (!options) {
        std::cerr << "crossrace: " << error << "\n\n" << app::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << app::Usage();
        return 0;
    }
    if (options->version) {
        std::cout << "crossrace " << CROSSRACE_VERSION << "\n";
        return 0;
    }
    // A check of a file: no log, preferences or engine of the player's.
    if (options->verify) return app::RunVerify(*options);

    engine::Log::SetVerbose(options->verbose);
    engine::Log::OpenFile(LogPath());
    engine::Preferences::Open(engine::Preferences::DefaultPath());
    // Without --seed each run is different; the seed is logged so it can be replayed.
    std::uint64_t seed = options->seed ? *options->seed : std::random_device{}();
    engine::Random::InitState(seed);
    engine::Log::Info("seed " + std::to_string(seed));
    scenes::RegisterAllScenes();

    // The player's matches are recorded; a headless match only when asked to.
    if (options->record)
        MatchRecorder::OpenFile(*options->record);
    else if (!options->headless && !options->replay)
        MatchRecorder::OpenFolder((std::filesystem::path(LogPath()).parent_path() / "matches").string());
    MatchRecorder::SetAutopilot(options->autopilot);

    if (options->replay) return app::RunReplay(*options);
    if (options->screenshot) return app::RunInWindowModule(app::WindowEntry::Screenshot, *options);
    if (options->IsWindowAutopilot()) {
        if (!app::PrepareWindowAutopilot(*options, error)) {
            std::cerr << "crossrace: " << error << "\n";
            return 1;
        }
        return app::RunInWindowModule(app::WindowEntry::Window, *options);
    }
    if (options->IsOnlineMatch() && options->online.lobby) return app::RunHeadlessLobbyMatch(*options);
    if (options->IsOnlineMatch()) return app::RunHeadlessOnlineMatch(*options);
    if (options->IsMatch()) return app::RunHeadlessMatch(*options);
    if (options->headless) return app::RunHeadlessFrames(*options);
    return app::RunInWindowModule(app::WindowEntry::Window, *options);
}
