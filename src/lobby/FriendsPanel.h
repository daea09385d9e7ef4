#pragma once

#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace crossrace {

// The menu's list of friends with their online state, as the chat service
// last reported it; refreshed while shown.
class FriendsPanel : public engine::Component {
public:
    // Scene references: one label per row, top to bottom, and the line shown
    // when there is nobody to list or the chat is not connected.
    std::vector<engine::Text*> rows;
    engine::Text* statusText = nullptr;

    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Callback<>::Id _subscription = 0;
};

}  // namespace crossrace
