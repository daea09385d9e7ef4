#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "state/Enumerations.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The waiting room of a public match: one avatar frame per seat, the local
// player's picture in the first, a placeholder animation in the others until
// the joined players' pictures replace them, and the way back out.
class WaitingForPlayersManager : public engine::Component {
public:
    // The avatar frames, each with an image and an animator; four expected.
    // Two seats use frames 0 and 2, three frames 0 to 2, four all of them.
    std::vector<engine::Object*> playerAvatars;
    // A name under each frame (optional, same order).
    std::vector<engine::Text*> playerNames;
    // The match looked for: mode, seats and stake (optional).
    engine::Text* matchText = nullptr;

    // "Quick · 4 players · 10 coins", as the menu and the lobby name them.
    static std::string MatchLine(SelectedGameMode mode, int seats, float stake);

    // Starts the panel over: frames by seat count, placeholders restarted.
    void Refresh();
    // Puts the seated players' pictures into the frames that still wait.
    void UpdateProfilePics();
    void OnClickBack_Btn();

    // Whether a frame shows the placeholder (no player yet).
    bool IsPlaceholder(int frame) const;

protected:
    void OnEnable() override;

private:
    void SetDefaultProfilePics();
    int GetEmptyIndex() const;
};

}  // namespace crossrace
