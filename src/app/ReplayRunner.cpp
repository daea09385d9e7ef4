/*
 * Plays a recorded match again, either through the window module or headless. The headless path
 * loads the start scene, lets StartReplay set up the match and fast-forwards until the game is
 * over, the replay stops playing or the time limit is reached. An observer prints the course of
 * the match, and ReportReplay's result becomes the exit code.
 */
#include <cstdio>

#include "app/MatchObserver.h"
#include "app/MatchSetup.h"
#include "app/ReplaySetup.h"
#include "app/Runners.h"
#include "app/WindowModule.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/BotStrength.h"

namespace crossrace::app {

namespace {
constexpr double kGiveUpAfter = 6 * 3600;

// The first line of a live headless run of the same match.
void PrintHeading(const MatchRecord& r) {
    // One bot among the players is enough for the heading to say the computer. A strength the
    // record names in an unknown way counts as Normal.
    bool bots = false;
    for (const auto& p : r.players) bots = bots || p.isBot;
    auto strength = BotStrengthFromString(r.strength).value_or(BotStrength::Normal);
    std::printf("crossrace %s match, %d seats against %s, seed %llu%s\n", r.mode.c_str(), r.seats,
                OpponentsText(bots, strength), static_cast<unsigned long long>(r.seed),
                r.autopilot ? ", autopilot" : "");
}

int RunReplayHeadless(const MatchRecord& record, const std::string& file) {
    engine::Preferences::OpenInMemory();
    engine::Log::SetStderr(false);
    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    MatchReplay* replay = StartReplay(engine, record);
    // After the replay, so that it sees each frame's applied action.
    auto* observer = engine.CreateObject("HeadlessRunner")->AddComponent<MatchObserver>();
    PrintHeading(record);
    bool attached = false;
    // Read only after StartReplay, and used at once by the loop, so the board must exist by the
    // time that call returns.
    auto* game = OfflineGameplay::instance;
    while (!game->gameover && engine.time() < kGiveUpAfter && replay->state() == MatchReplay::State::Playing) {
        engine.StepFastForward();
        // The board sets its seats in its first frame, so the observer can attach only after one
        // step.
        if (!attached) {
            observer->Attach();
            attached = true;
        }
    }
    // Brings the replay up to date with the last frame before its state is read below and by
    // ReportReplay.
    replay->Advance();
    if (game->gameover) {
        // One more look, so that what happened in the last frame is printed before the line that
        // ends the match.
        observer->Poll();
        std::printf("%8.2f  match over\n", engine.time());
        observer->PrintRanking();
    } else if (replay->state() == MatchReplay::State::Done) {
        std::printf("%8.2f  %s\n", engine.time(), replay->message().c_str());
    }
    return ReportReplay(*replay, file);
}

}  // namespace

int RunReplay(const Options& options) {
    if (!options.headless) return RunInWindowModule(WindowEntry::Replay, options);
    auto record = ReadRecordFile(*options.replay);
    // An unreadable record gives 2 before any engine is made.
    if (!record) return 2;
    return RunReplayHeadless(*record, *options.replay);
}

}  // namespace crossrace::app
