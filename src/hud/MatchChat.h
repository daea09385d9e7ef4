#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/room/RoomTypes.h"

namespace engine {
class InputField;
class Object;
}  // namespace engine

namespace crossrace {

class PlayerInfoUIController;

// Chat in a match played in a room: the field and the quick phrases show on
// this device's seat (alone on one device, there is nobody to talk to), and a
// text that arrives shows beside the panel of the seat its sender plays.
class MatchChat : public engine::Component {
public:
    // The row with the field and the button that opens the phrases.
    engine::Object* chatRow = nullptr;
    engine::InputField* field = nullptr;
    engine::Object* phrases = nullptr;
    // What the row stands in place of (the keys' hint); hidden while it shows.
    engine::Object* replaces = nullptr;

    // The phrases, in the order the list shows them.
    static const std::vector<std::string>& Phrases();

    // A match in a room of the service, not one on this device alone.
    static bool InRoomMatch();
    bool IsShown() const;

    void TogglePhrases();
    // Sends a phrase as if typed, and closes the list.
    void SendPhrase(const std::string& phrase);
    // The panel of the seat this device plays, nullptr when it plays none.
    PlayerInfoUIController* LocalPanel() const;

protected:
    void Start() override;

private:
    void OnEvent(const engine::room::EventData& event);
    void Show(bool value);

    engine::Subscriptions _subscriptions;  // end with this component
};

}  // namespace crossrace
