#include "hud/MatchKeyboard.h"

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

void MatchKeyboard::Update() {
    auto& input = gameObject()->engine().input();
    auto* game = OfflineGameplay::instance;
    // Every choice starts with a key going down; the work is out of line, so a
    // frame without one costs a test.
    // Keys go down only in the engine's input step, which wakes it first.
    if (!game || !input.AnyKeyDown()) {
        SleepUntilKeyDown();
        return;
    }
    OnKeysDown(input, game);
}

void MatchKeyboard::OnKeysDown(engine::Input& input, OfflineGameplay* game) {
    if (input.GetKeyDown(engine::Key::Return) || input.GetKeyDown(engine::Key::Escape)) {
        for (engine::Button* button : endButtons)
            if (button && button->IsInteractable()) {
                button->Click();
                return;
            }
    }
    if (input.GetKeyDown(engine::Key::Escape)) {
        if (helpPanel && helpPanel->activeSelf())
            helpPanel->SetActive(false);
        else if (pausePanel && pausePanel->activeSelf())
            pausePanel->SetActive(false);
        else if (leaveChoice && !game->gameover)
            leaveChoice->SetActive(!leaveChoice->activeSelf());
        return;
    }
    if (leaveChoice && leaveChoice->activeSelf()) return;
    // An end panel draws over the help, which would wait unseen beneath it.
    bool endPanelOpen = false;
    for (engine::Button* button : endButtons)
        if (button && button->IsInteractable()) endPanelOpen = true;
    if ((input.GetKeyDown(engine::Key::H) || input.GetKeyDown(engine::Key::F1)) && helpPanel && !game->gameover &&
        !endPanelOpen) {
        helpPanel->SetActive(true);
        return;
    }
    if (game->pause.Holders() > 0) return;
    auto* seat = game->GetCurrentPlayer();
    if (!seat) return;
    if (input.GetKeyDown(engine::Key::Space) || input.GetKeyDown(engine::Key::Return)) {
        auto* dice = seat->GetPlayerUiInfo()->GetDice();
        if (dice && dice->IsInteractable()) dice->Click();
        return;
    }
    const engine::Key keys[] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3, engine::Key::Num4};
    for (int n = 0; n < 4; ++n) {
        if (!input.GetKeyDown(keys[n])) continue;
        int seen = 0;
        for (PawnController* pawn : seat->_moveablePawn) {
            auto* button = pawn->_selectionButton;
            if (!button || !button->IsInteractable()) continue;
            if (seen++ == n) {
                button->Click();
                break;
            }
        }
        return;
    }
}

}  // namespace crossrace
