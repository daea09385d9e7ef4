#include "lobby/PublicRoom.h"

#include "state/CustomLogger.h"
#include "state/DecimalText.h"
#include "state/TempGameManager.h"

namespace crossrace {

engine::room::Table PublicRoomProperties(SelectedGameMode mode, int seats, double stake) {
    auto& temp = *TempGameManager::instance;
    return engine::room::Table{{"SelectedMode", std::string(ToString(mode))},
                               {"NumberOfPlayers", std::to_string(seats)},
                               {"BetAmount", DecimalText(stake)},
                               {"tournament_id", std::to_string(temp.tournamentId)},
                               {"room_no", temp.RoomNumber}};
}

engine::room::RoomOptions PublicRoomOptions(const engine::room::Table& properties, int seats) {
    engine::room::RoomOptions options;
    options.maxPlayers = seats;
    options.customRoomProperties = properties;
    options.customRoomPropertiesForLobby = {"SelectedMode", "NumberOfPlayers", "BetAmount", "tournament_id", "room_no"};
    options.publishUserId = true;
    return options;
}

bool CloseFullRoom(engine::room::RoomClient& room) {
    if (!room.IsMasterClient()) return false;
    CustomLogger::ShowErrorLog("Closing Room");
    room.SetRoomOpen(false);
    room.SetRoomVisible(false);
    return true;
}

}  // namespace crossrace
