#include <cstdio>
#include <memory>

#include "app/GuestSignIn.h"
#include "app/HeadlessOnline.h"
#include "app/LobbyAutopilot.h"
#include "app/MatchObserver.h"
#include "app/OnlineOptions.h"
#include "app/Runners.h"
#include "app/ScaledClock.h"
#include "lobby/RoomSetupManager.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/AppConstants.h"
#include "state/DecimalText.h"
#include "state/GameManager.h"

namespace crossrace::app {

namespace {
// What the lobby told the player, when that ends the run (nobody found, a
// refused code): not a fault of the program.
constexpr int kLobbyOutcome = 3;

// On standard output too, in line with what the lobby printed.
int Failed(const std::string& why) {
    std::printf("crossrace: %s\n", why.c_str());
    return FailRun(why);
}
}  // namespace

int RunHeadlessLobbyMatch(const Options& options) {
    BeginHeadlessOnlineRun();

    const OnlineOptions& online = options.online;
    double speed = online.speed;

    std::string error;
    if (!SignInForRun(online, error)) return Failed(error);
    engine::Preferences::SetString(RoomSetupManager::kBotsSetting, online.noBots ? "off" : "on");

    engine::Engine engine(std::make_unique<ScaledClock>(speed));
    auto& room = engine::room::RoomClient::Instance();
    room.Reset();
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kStart);

    engine::Object* pilotObject = engine.CreateObject("LobbyAutopilot");
    engine.DontDestroyOnLoad(pilotObject);
    auto* pilot = pilotObject->AddComponent<LobbyAutopilot>();
    pilot->plan.mode = *SelectedGameModeFromString(*options.mode);
    pilot->plan.seats = *options.seats;
    pilot->plan.stake = static_cast<float>(online.stake.value_or(0));
    pilot->plan.privateCreate = online.privateCreate;
    pilot->plan.privateJoin = online.privateJoin;

    std::printf("crossrace %s match through the lobby, %d seats, stake %s, seed %llu\n", options.mode->c_str(),
                *options.seats, DecimalText(pilot->plan.stake).c_str(),
                static_cast<unsigned long long>(engine::Random::Seed()));

    MatchObserver* observer = nullptr;
    OfflineGameplay* game = nullptr;
    while (true) {
        engine.TickReal();
        // With a token, who this is comes from the relay; the registration names the player.
        if (engine::Preferences::GetString("playerid").empty() && room.IsConnected() && !room.UserId.empty())
            engine::Preferences::SetString("playerid", room.UserId);
        if (!game && OfflineGameplay::instance && !OfflineGameplay::instance->orderedOfflinePlayerControllers.empty()) {
            game = OfflineGameplay::instance;
            auto& gm = GameManager::Instance();
            std::printf("signed in as %s (%s)\n", gm.MyName.c_str(), gm.MyPlayFabId.c_str());
            observer = WatchMatch(engine, !options.online.idle);
        }
        if (game && game->gameover && !game->AwaitingRanking()) break;
        if (pilot->Outcome()) {
            std::printf("crossrace: the lobby said: %s\n", pilot->Outcome()->c_str());
            room.Disconnect();
            return kLobbyOutcome;
        }
        if (engine.time() > kGiveUpAfter) return Failed("the match did not end within six hours of game time");
        WaitForNextFrame(engine, room, speed);
    }
    return EndOnlineMatch(engine, *observer, room);
}

}  // namespace crossrace::app
