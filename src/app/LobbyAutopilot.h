#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "state/Enumerations.h"

namespace engine {
class Object;
}

namespace crossrace::app {

// Goes through the menu and the lobby as a person would, by clicking their
// buttons and typing into their fields: the online entry, the mode, the
// seats, the stake tile (or the typed stake), a private room's creation and
// its Play, or a friend's code. It lives across scene loads and reports what
// the lobby told the player.
class LobbyAutopilot : public engine::Component {
public:
    struct Plan {
        SelectedGameMode mode = SelectedGameMode::Classic;
        int seats = 2;
        float stake = 0;
        bool privateCreate = false;
        std::optional<std::string> privateJoin;
        std::FILE* out = stdout;
    };
    Plan plan;
    // Seconds between two clicks, as a person takes them.
    double pause = 0.4;

    // Why the lobby cannot go on for this player, once it has said so.
    const std::optional<std::string>& Outcome() const { return outcome_; }

protected:
    void Update() override;

private:
    bool Shown(const char* name) const;
    engine::Object* Find(const std::string& name) const;
    bool Click(const std::string& name);
    void Type(const std::string& field, const std::string& text);
    void InMenu();
    void InLobby();
    bool PickStake(bool friends);
    void ReadMessage();

    enum class Step { Start, ModeAndSeats, Stake, Waiting, Code, Done };
    Step step_ = Step::Start;
    double actAt_ = 0;
    bool codePrinted_ = false;
    bool inRoomPrinted_ = false;
    int joinAttempts_ = 0;
    std::optional<std::string> outcome_;
};

}  // namespace crossrace::app
