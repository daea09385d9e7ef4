#pragma once

#include "platform/core/Component.h"

namespace engine {
class Image;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

class CurrentRoomInfoController;
class OfflinePlayerController;

// One line of the ranking screen.
class WonPlayerCard : public engine::Component {
public:
    engine::Text* playerNameText = nullptr;
    engine::Text* pointsText = nullptr;
    engine::Text* prizeAmount = nullptr;
    engine::Image* playerAvatar = nullptr;
    engine::Object* computerBadge = nullptr;  // shown for a computer player of an online room

    // The prize is the table's label for the place; shown only for a paid match.
    void SetPlayerInfo(int wonIndex, OfflinePlayerController* playerController,
                       const CurrentRoomInfoController* prizeTable);
};

}  // namespace crossrace
