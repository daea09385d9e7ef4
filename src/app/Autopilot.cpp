/*
 * Clicks for the local human player in a two-step cycle: choose a target and a moment, then, once
 * that moment has come, check the target again and click its centre. Update drives the cycle,
 * Target makes the choice and StillClickable the late check. clickAt_ at -1 means that nothing is
 * planned.
 */
#include "app/Autopilot.h"

#include <vector>

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "turn/AvailableDiceOptionProperty.h"
#include "turn/MovesPopUpManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace::app {

// Looks in a fixed order: the die, then an open dice option of a pawn, then a random pawn whose
// button can be pressed. Returns null when the game is over or the turn belongs to a bot or to
// another device.
engine::Object* Autopilot::Target() const {
    auto* game = OfflineGameplay::instance;
    if (!game || game->gameover) return nullptr;
    auto* seat = game->GetCurrentPlayer();
    if (!seat || seat->isBot || !seat->IsPlayedOnThisDevice()) return nullptr;
    auto* dice = seat->GetPlayerUiInfo()->GetDice();
    if (dice && dice->IsInteractable()) return dice->gameObject();
    std::vector<engine::Object*> choices;
    for (PawnController* pawn : seat->_moveablePawn) {
        auto* popUp = pawn->_movesPopUpManager;
        if (popUp && popUp->gameObject()->activeInHierarchy())
            for (auto* option : popUp->availableDiceOptionProperties)
                if (option->gameObject()->activeInHierarchy()) return option->gameObject();
        if (pawn->_selectionButton && pawn->_selectionButton->IsInteractable()) choices.push_back(pawn->gameObject());
    }
    if (choices.empty()) return nullptr;
    return choices[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(choices.size())))];
}

bool Autopilot::StillClickable(engine::Object* target) {
    if (!target || !target->activeInHierarchy()) return false;
    auto* button = target->GetComponent<engine::Button>();
    return button && button->IsInteractable();
}

void Autopilot::Update() {
    auto& engine = gameObject()->engine();
    double now = engine::Time::time;
    if (clickAt_ >= 0 && now >= clickAt_) {
        // The moment may have passed (the turn ran out meanwhile).
        bool click = StillClickable(target_);
        if (click) engine.input().ClickAt(target_->GetCanvasRect().Center());
        clickAt_ = -1;
        target_ = nullptr;
        if (click) return;  // it lands next frame; look again after it
    }
    if (clickAt_ < 0) {
        target_ = Target();
        if (!target_) return;
        // At time 10 with a pause of 0.7 the click is due at 10.7; updates before then skip both
        // branches and only ask for the wake again.
        clickAt_ = now + engine::Random::Range(static_cast<float>(minPause), static_cast<float>(maxPause));
    }
    engine.RequestWakeAt(clickAt_);
}

}  // namespace crossrace::app
