// The replay in a window: the recorded match on the virtual clock, played at
// the speed the controls set.
#include <chrono>
#include <cstdio>

#include "app/ReplayControls.h"
#include "app/ReplaySetup.h"
#include "app/Runners.h"
#include "match/MatchReplay.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowBackend.h"
#include "scenes/SceneNames.h"

namespace crossrace::app {

int RunReplayWindow(const Options& options) {
    const std::string& file = *options.replay;
    auto loaded = ReadRecordFile(file);
    if (!loaded) return 2;
    const MatchRecord& record = *loaded;
    std::string error;
    auto backend = engine::sdl::WindowBackend::Open("crossrace replay", 540, 960, error);
    if (!backend) {
        std::fprintf(stderr, "crossrace: no display to show the replay on (%s); try --replay %s --headless\n",
                     error.c_str(), file.c_str());
        return 1;
    }
    // A replay is not the player's match: its result counts nowhere.
    engine::Preferences::Detach();
    engine::sdl::WindowBackend* window = backend.get();
    engine::Engine engine;  // the virtual clock, played at the replay's speed
    engine.SetBackend(std::move(backend));
    engine.SetAudio(engine::sdl::SdlAudio::Open());
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(scenes::kStart);
    MatchReplay* replay = StartReplay(engine, record);
    auto addControls = [&engine](MatchReplay* shown) {
        engine::Object* bar = engine.CreateObject("ReplayControls", engine.Find("Canvas"));
        bar->rect().anchoredPosition = {0, 900};
        bar->rect().sizeDelta = {1040, 104};
        bar->AddComponent<ReplayControls>()->replay = shown;
    };
    addControls(replay);

    auto last = std::chrono::steady_clock::now();
    bool reported = false;
    while (!window->QuitRequested()) {
        auto now = std::chrono::steady_clock::now();
        double real = std::min(0.25, std::chrono::duration<double>(now - last).count());
        last = now;
        engine.Step(ReplayControls::instance ? ReplayControls::instance->GameTime(real) : real);
        // The replay lives on the board scene: Play again shows it again from the start; once the viewer
        // leaves the board (Menu, leave) it is over, and a match played on in this process would count
        // nowhere, so the window closes.
        if (MatchReplay::instance != replay) {
            replay = ReplayUnderWay(engine, record);
            if (!replay) break;
            addControls(replay);
        }
        if (!reported && MatchReplay::instance->state() == MatchReplay::State::DoesNotFit) {
            reported = true;
            ReportReplay(*MatchReplay::instance, file);
        }
    }
    return reported ? 1 : 0;
}

}  // namespace crossrace::app
