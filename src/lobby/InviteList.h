#pragma once

#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Button;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The private-room panel's "Invite" rows: one per friend who is online, each
// with a button that sends that friend the invitation to this room.
class InviteList : public engine::Component {
public:
    struct Row {
        engine::Object* root = nullptr;
        engine::Text* name = nullptr;
        engine::Button* invite = nullptr;
    };
    // Scene references: the rows, top to bottom, and the line shown when
    // nobody can be invited.
    std::vector<Row> rows;
    engine::Text* emptyText = nullptr;

    void Refresh();
    void OnClick_Invite(int row);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    static bool InRoom(const std::string& id);

    std::vector<std::string> _shown;    // friend ids of the rows
    std::vector<std::string> _invited;  // invited to the room of _room
    std::string _room;
    std::size_t _seated = 0;  // players in the room when the rows were made
    engine::Subscription _subscription;  // while enabled
};

}  // namespace crossrace
