#include "lobby/MatchSeatList.h"

#include "platform/core/Random.h"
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

}  // namespace crossrace
