#include "lobby/MatchSeatList.h"

#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"
#include "state/StaticProfilePicManager.h"

namespace crossrace {

std::vector<NumberOfPlayersAndIsBot> SeatListFrom(const engine::room::MatchSeating& seats) {
    auto* pics = StaticProfilePicManager::instance;
    int avatars = pics ? static_cast<int>(pics->staticProfilePics.size()) : 0;
    std::vector<NumberOfPlayersAndIsBot> list;
    for (std::size_t k = 0; k < seats.seats.size(); ++k) {
        const auto& s = seats.seats[k];
        list.emplace_back(static_cast<int>(k), s.bot, s.nickName.empty() ? s.userId : s.nickName, s.userId);
        if (s.bot && avatars > 0) list.back().profilePicIndex = engine::Random::Range(0, avatars);
    }
    return list;
}

void LoadBoardOfRunningMatch(engine::Engine& engine, const engine::room::MatchSeating& seats) {
    auto& temp = *TempGameManager::instance;
    temp.playersInfo = SeatListFrom(seats);
    temp.numberOfPlayers = static_cast<int>(temp.playersInfo.size());
    temp.numberOfPlayersEnum = NumberOfPlayersFor(temp.numberOfPlayers);
    if (auto mode = SelectedGameModeFromString(seats.mode)) temp.selectedGameMode = *mode;
    // The stake as the room holds it: a public room's text, a private room's number.
    const auto& props = engine::room::RoomClient::Instance().RoomProperties();
    if (auto stake = engine::room::GetInt(props, "betAmount"))
        temp.betAmount = static_cast<float>(*stake);
    else if (auto text = engine::room::GetText(props, "BetAmount"))
        temp.betAmount = std::strtof(text->c_str(), nullptr);
    GameManager::Instance().PrivateRoomSelected = false;
    engine.LoadScene(temp.selectedGameMode == SelectedGameMode::Terminate ? scenes::kTerminateMode
                                                                          : scenes::kOfflinePlay);
}

}  // namespace crossrace
