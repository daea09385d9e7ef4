#include "app/WindowAutopilot.h"

#include <cstdlib>
#include <filesystem>

#include "app/Autopilot.h"
#include "app/GuestSignIn.h"
#include "app/LobbyAutopilot.h"
#include "app/MatchSetup.h"
#include "app/Options.h"
#include "hud/ConnectionPanel.h"
#include "lobby/RoomSetupManager.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "scenes/SceneNames.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"

namespace crossrace::app {

namespace {
// A new screen is pictured once it has settled.
constexpr double kSettleSeconds = 1.5;
// The ranking shows this long before the autopilot's Play again.
constexpr double kRankingSeconds = 3;
}  // namespace

std::string WindowAutopilot::TakeShot() {
    if (pendingShots_.empty()) return {};
    std::string next = std::move(pendingShots_.front());
    pendingShots_.pop_front();
    return next;
}

void WindowAutopilot::Say(const std::string& what) {
    std::fprintf(out, "window: %s\n", what.c_str());
    std::fflush(out);
}

void WindowAutopilot::Shot(const std::string& what) {
    char name[96];
    std::snprintf(name, sizeof name, "%03d-%s", ++shots_, what.c_str());
    pendingShots_.push_back(name);
}

void WindowAutopilot::Update() {
    auto& engine = gameObject()->engine();
    double now = engine::Time::time;
    const std::string& scene = engine.ActiveSceneName();
    if (scene != scene_) {
        scene_ = scene;
        sceneSince_ = now;
        sceneShot_ = false;
        Say("on " + scene);
    }
    if (!sceneShot_ && now - sceneSince_ >= kSettleSeconds) {
        sceneShot_ = true;
        std::string what = scene;
        for (char& c : what)
            if (c == ' ') c = '-';
        Shot(what);
    }
    // A fresh install asks for a name and how to play: offline, typed and
    // clicked as a person would.
    if (!online && scene == scenes::kLogin && sceneShot_ && !loginTyped_) {
        auto* field = engine.Find("NameField");
        auto* play = engine.Find("PlayButton");
        if (field && play) {
            loginTyped_ = true;
            auto& input = engine.input();
            input.PointerDown(field->GetCanvasRect().Center());
            input.PointerUp(field->GetCanvasRect().Center());
            input.TextTyped("Pilot");
            input.PointerDown({1, 1});
            input.PointerUp({1, 1});
            pendingClick_ = play;
            return;
        }
    }
    if (pendingClick_) {
        if (pendingClick_->activeInHierarchy()) engine.input().ClickAt(pendingClick_->GetCanvasRect().Center());
        pendingClick_ = nullptr;
        return;
    }
    // Offline the match starts as the offline set-up starts it, once the menu shows.
    if (!online && !started_ && scene == scenes::kMenu) {
        started_ = true;
        MatchSetup setup;
        setup.mode = mode;
        setup.seats = seats;
        StartLocalMatch(engine, setup);
        return;
    }
    if (scene == scenes::kOfflinePlay || scene == scenes::kTerminateMode) InMatch(now);
    // Timed work of its own; the window otherwise sleeps until input comes.
    engine.RequestWakeAt(now + 0.25);
}

void WindowAutopilot::InMatch(double now) {
    auto* game = OfflineGameplay::instance;
    if (!game) return;
    if (auto* panel = game->gameObject()->GetComponent<ConnectionPanel>()) {
        int state = static_cast<int>(panel->state());
        if (state != connection_) {
            connection_ = state;
            const char* names[] = {"connected", "reconnecting", "connection-lost", "playing-elsewhere"};
            Say(std::string("connection ") + names[state]);
            Shot(names[state]);
        }
    }
    bool rankingShown = game->gameover && !game->AwaitingRanking();
    if (rankingShown && !ranked_) {
        ranked_ = true;
        Say("the ranking shows");
        Shot("ranking");
        // Offline the same match again; online the relay's rematch, once both have asked.
        playAgainAt_ = now + kRankingSeconds;
    }
    if (!rankingShown) {
        if (ranked_) {
            ranked_ = false;
            nextShot_ = 0;
        }
        if (nextShot_ == 0) {
            // Pictured once the board has settled.
            nextShot_ = now + kSettleSeconds;
            bool back = engine::room::RoomClient::Instance().PutBack();
            Say(back ? "back in the match" : "a match begins");
        } else if (now >= nextShot_) {
            nextShot_ = now + shotEvery;
            Shot("match");
        }
    }
    if (playAgainAt_ >= 0 && now >= playAgainAt_) {
        playAgainAt_ = -1;
        game->OnClick_PlayAgain();
    }
}

bool PrepareWindowAutopilot(const Options& options, std::string& error) {
    const OnlineOptions& online = options.online;
    if (!online.enabled) return true;
    bool signedIn = !engine::Preferences::GetString("token").empty() && !online.name && !online.token;
    if (!signedIn) {
        std::string token;
        if (online.token) {
            token = *online.token;
        } else {
            auto who = SignInAsGuest(WebServiceUrl(), online.name, error);
            if (!who) return false;
            token = who->token;
            engine::Preferences::SetString("playerid", who->playerId);
            engine::Preferences::SetString(AppConstants::PlayerName, who->name);
        }
        engine::Preferences::SetString("token", token);
        engine::Preferences::SetString("login", "yes");
    }
    engine::Preferences::SetString(RoomSetupManager::kBotsSetting, online.noBots ? "off" : "on");
    return true;
}

WindowAutopilot* AttachWindowAutopilot(engine::Engine& engine, const Options& options) {
    engine::Object* o = engine.CreateObject("WindowAutopilot");
    engine.DontDestroyOnLoad(o);
    auto* pilot = o->AddComponent<WindowAutopilot>();
    pilot->mode = *SelectedGameModeFromString(*options.mode);
    pilot->seats = options.seats.value_or(4);
    pilot->online = options.online.enabled;
    // A window started again numbers its pictures on from the last run's.
    if (options.shots) {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(*options.shots, ec))
            pilot->NumberAfter(std::atoi(f.path().filename().string().c_str()));
    }
    o->AddComponent<Autopilot>();
    // A window started again while its match runs goes back to it from the
    // menu by itself; a lobby's click there would race it.
    bool goingBack = !engine::Preferences::GetString(OfflineGameplay::kRunningMatch).empty();
    if (pilot->online && !goingBack) {
        auto* lobby = o->AddComponent<LobbyAutopilot>();
        lobby->plan.mode = pilot->mode;
        lobby->plan.seats = pilot->seats;
        lobby->plan.stake = static_cast<float>(options.online.stake.value_or(0));
        lobby->plan.privateCreate = options.online.privateCreate;
        lobby->plan.privateJoin = options.online.privateJoin;
    }
    return pilot;
}

}  // namespace crossrace::app
