#include <cstdio>
#include <memory>

#include "app/GuestSignIn.h"
#include "app/HeadlessInvitations.h"
#include "app/HeadlessLobby.h"
#include "app/HeadlessOnline.h"
#include "app/MatchObserver.h"
#include "app/OnlineOptions.h"
#include "app/Runners.h"
#include "app/ScaledClock.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"

namespace crossrace::app {

int RunHeadlessOnlineMatch(const Options& options) {
    BeginHeadlessOnlineRun();

    const OnlineOptions& online = options.online;
    auto mode = *SelectedGameModeFromString(*options.mode);
    double speed = online.speed;

    // Signing in is the login screen's work; the runner does what it would.
    std::string error;
    auto who = SignInForRun(online, error);
    if (!who) return FailRun(error);
    auto& gm = GameManager::Instance();
    if (!online.token) {
        gm.SetMyPlayFabId(who->playerId);
        gm.MyName = who->name;
    }
    // The chat connection signs in with the same token.
    gm.SetNetworkAuthenticationToken(who->token);

    engine::Engine engine(std::make_unique<ScaledClock>(speed));
    auto& room = engine::room::RoomClient::Instance();
    room.Reset();
    room.AttachTo(engine);
    engine.LoadSceneNow(scenes::kStart);

    auto* invitations = AddHeadlessInvitations(engine, options);
    HeadlessLobby* lobby = nullptr;
    auto makeLobby = [&](std::optional<std::string> privateJoin) {
        engine::Object* lobbyObject = engine.CreateObject("HeadlessLobby");
        engine.DontDestroyOnLoad(lobbyObject);
        lobby = lobbyObject->AddComponent<HeadlessLobby>();
        lobby->settings.mode = mode;
        lobby->settings.seats = *options.seats;
        lobby->settings.stake = static_cast<float>(online.stake.value_or(0));
        lobby->settings.privateCreate = online.privateCreate;
        lobby->settings.privateJoin = std::move(privateJoin);
        lobby->settings.watch = online.watch;
        lobby->settings.token = who->token;
        lobby->settings.speed = speed;
    };
    // An invited player finds its room in the invitation.
    if (!options.invitation.acceptInvitation) makeLobby(online.privateJoin);

    std::string what = options.invitation.acceptInvitation ? "the private room of an invitation"
                       : online.watch                  ? "watching the private room " + *online.watch
                       : online.privateJoin            ? "the private room " + *online.privateJoin
                                                       : std::to_string(*options.seats) + " seats, stake " +
                                                  StakeText(static_cast<float>(online.stake.value_or(0))) +
                                                  (online.privateCreate ? ", a private room" : "");
    std::printf("crossrace %s match online, %s, seed %llu%s\n", options.mode->c_str(), what.c_str(),
                static_cast<unsigned long long>(engine::Random::Seed()), options.autopilot ? ", autopilot" : "");

    MatchObserver* observer = nullptr;
    OfflineGameplay* game = nullptr;
    while (true) {
        engine.TickReal();
        // With a token, who this is comes from the relay; the registration names the player.
        if (engine::Preferences::GetString("playerid").empty() && room.IsConnected() && !room.UserId.empty())
            engine::Preferences::SetString("playerid", room.UserId);
        if (!lobby && invitations && invitations->AcceptedCode()) makeLobby(*invitations->AcceptedCode());
        // A board started afresh (put back after a lost connection) is watched afresh.
        if (OfflineGameplay::instance != game) {
            game = OfflineGameplay::instance;
            observer = nullptr;
        }
        if (game && !observer && lobby && lobby->MatchLoading() && !game->orderedOfflinePlayerControllers.empty()) {
            // The board has started (its seats are set in its first frame).
            observer = WatchMatch(engine, options.autopilot && !online.idle && !online.watch);
        }
        if (observer && game->gameover && !game->AwaitingRanking()) break;
        if (lobby && lobby->Failure()) return FailRun(*lobby->Failure());
        if (engine.time() > kGiveUpAfter) return FailRun("the match did not end within six hours of game time");
        WaitForNextFrame(engine, room, speed);
    }
    return EndOnlineMatch(engine, *observer, room);
}

}  // namespace crossrace::app
