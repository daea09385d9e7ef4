#include "hud/WatchBanner.h"

#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"

namespace crossrace {

void WatchBanner::Start() {
    auto& room = engine::room::RoomClient::Instance();
    if (banner) banner->SetActive(!room.OfflineMode() && room.IsWatching());
}

}  // namespace crossrace
