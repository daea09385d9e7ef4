#include "platform/room/RoomClient.h"
#include "platform/room/RoomConnection.h"
#include "platform/room/wire/Messages.h"

// The room client after a refereed match: asking for the same match again.
namespace engine::room {

bool RoomClient::AskRematch(bool accept) {
    if (!inRoom_ || !matchOver_ || offline_) return false;
    rematchAsked_ = accept;
    // Without a transport (tests) the ask is only remembered.
    if (connection_ && connected_) return connection_->Send(wire::Rematch{accept});
    return true;
}

void RoomClient::ReceiveRematchOffer(const std::vector<int>& accepted) {
    Queue([this, accepted] { onRematchOffer(accepted); });
}

void RoomClient::ReceiveRematchOff(int reason, int seat) {
    Queue([this, reason, seat] { onRematchOff(reason, seat); });
}

}  // namespace engine::room
