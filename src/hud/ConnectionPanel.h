#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// What the board says about this device's link to a match the relay
// referees: while the room client signs in again, "Reconnecting…" with the
// seconds the relay still holds the seat and a way to leave; when the hold is
// over or the relay refuses, that the connection was lost and the way to the
// menu; when the player signed in on another device, that, and the menu.
class ConnectionPanel : public engine::Component {
public:
    enum class State { Hidden, Reconnecting, Lost, Elsewhere };
    // Seconds the notice of another device shows before the menu comes by itself.
    static constexpr double kElsewhereSeconds = 3;

    // The cover it shows; the component itself lives on an object that stays active.
    engine::Object* cover = nullptr;
    engine::Text* title = nullptr;
    engine::Text* detail = nullptr;
    engine::Text* buttonLabel = nullptr;

    State state() const { return state_; }
    // Leave (while reconnecting) or Menu (after).
    void OnClick_Button();

    // "0:53" for 53 seconds.
    static std::string Clock(double seconds);

protected:
    void Awake() override;
    void Update() override;

private:
    void Show(State state);
    void OnDisconnected();
    engine::Subscriptions subscriptions_;  // end with this component
    State state_ = State::Hidden;
};

}  // namespace crossrace
