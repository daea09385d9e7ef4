#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace crossrace {

// The menu's list of friends with their online state, as the chat service
// last reported it; refreshed while shown.
class FriendsPanel : public engine::Component {
public:
    // Scene references: one label per row, top to bottom, and the line shown
    // when there is nobody to list or the chat is not connected.
    std::vector<engine::Text*> rows;
    engine::Text* statusText = nullptr;
    // Optional, one per row: the friend's picture and a dot in the colour of
    // their state (online, away or busy, offline).
    std::vector<engine::Image*> pictures;
    std::vector<engine::Image*> dots;
    // Optional, one per row: "Watch", shown while that friend plays a match
    // its presence offers (MatchWatcher).
    std::vector<engine::Button*> watchButtons;
    engine::SpriteRef defaultPicture;
    engine::Color onlineColour, awayColour, offlineColour;

    void Refresh();
    void WatchRow(std::size_t row);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription _subscription;  // while enabled
    std::vector<std::string> _rowIds;
    // Pictures by player id, asked of the web service once per panel.
    std::map<std::string, engine::SpriteRef> _pictures;
    void ShowPicture(std::size_t row, const std::string& id);
};

}  // namespace crossrace
