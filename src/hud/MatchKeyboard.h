#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace engine {
class Button;
class Input;
class Object;
}  // namespace engine

namespace crossrace {

class OfflineGameplay;

// Keys in a match: Space or Enter rolls when the die is yours, 1-4 picks the
// n-th movable pawn, H or F1 opens the help, Esc opens (or closes) the choice
// to leave and closes the help and the pause panel. On the panels that end a match, Enter and Esc do what the
// panel's button does. While a panel holds the match, the match's keys wait.
class MatchKeyboard : public engine::Component {
public:
    engine::Object* leaveChoice = nullptr;
    engine::Object* pausePanel = nullptr;
    // H or F1 opens it, Esc closes it.
    engine::Object* helpPanel = nullptr;
    // The buttons of the end panels, the topmost panel's first.
    std::vector<engine::Button*> endButtons;

protected:
    void Update() override;

private:
    void OnKeysDown(engine::Input& input, OfflineGameplay* game);
};

}  // namespace crossrace
