#include "hud/ConnectionPanel.h"

#include <cmath>

#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"

namespace crossrace {

using engine::room::RoomClient;

void ConnectionPanel::Awake() {
    auto& room = RoomClient::Instance();
    subscriptions_ = {
        room.onReconnecting += [this] { Show(State::Reconnecting); },
        room.onDisconnected += [this] { OnDisconnected(); },
    };
}


std::string ConnectionPanel::Clock(double seconds) {
    int s = static_cast<int>(std::ceil(std::max(0.0, seconds)));
    std::string ss = std::to_string(s % 60);
    return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

void ConnectionPanel::OnDisconnected() {
    auto* game = OfflineGameplay::instance;
    // Only a match the relay still had to decide is lost with the link.
    if (!game || !game->Refereed() || (game->gameover && !game->AwaitingRanking())) return;
    if (state_ == State::Hidden && !game->gameover && game->_closingManually) return;
    Show(RoomClient::Instance().SignedInElsewhere() ? State::Elsewhere : State::Lost);
}

void ConnectionPanel::Show(State state) {
    state_ = state;
    if (cover) {
        cover->SetActive(state != State::Hidden);
        cover->SetAsLastSibling();
    }
    CancelInvoke("ToTheMenu");
    switch (state) {
        case State::Hidden: return;
        case State::Reconnecting:
            if (title) title->text = "Reconnecting\u2026";
            if (buttonLabel) buttonLabel->text = "Leave";
            break;
        case State::Lost:
            if (title) title->text = "The connection to the match was lost";
            if (detail) detail->text = "The match goes on without you.";
            if (buttonLabel) buttonLabel->text = "Menu";
            break;
        case State::Elsewhere:
            if (title) title->text = "You are playing on another device";
            if (detail) detail->text = "The match goes on there.";
            if (buttonLabel) buttonLabel->text = "Menu";
            Invoke("ToTheMenu", kElsewhereSeconds, [this] { OnClick_Button(); });
            break;
    }
    Update();
}

void ConnectionPanel::Update() {
    if (state_ != State::Reconnecting) return;
    auto& room = RoomClient::Instance();
    if (!room.Reconnecting()) return;  // put back (the board starts afresh) or lost (said so)
    if (detail) detail->text = "Your seat is held for " + Clock(room.GraceSecondsLeft());
    // The seconds count down on a window that otherwise sleeps.
    gameObject()->engine().RequestWakeAt(engine::Time::time + 0.25);
}

void ConnectionPanel::OnClick_Button() {
    auto* game = OfflineGameplay::instance;
    State was = state_;
    Show(State::Hidden);
    if (!game) return;
    if (was == State::Elsewhere) {
        // The match is played on the other device; nothing of it ends here.
        game->OnClick_HomeBtn();
        return;
    }
    // Leaving, or lost: this device's player is out of the match.
    game->menu();
}

}  // namespace crossrace
