#include "state/TempGameManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace crossrace {

void TempGameManager::Awake() {
    if (instance && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(this);
        return;
    }
    instance = this;
    gameObject()->engine().DontDestroyOnLoad(gameObject());
}

void TempGameManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TempGameManager::SeatThisDevice(int seats, bool bots, const std::string& localName, const std::string& localId) {
    // Nothing is staked on a match of this device alone, whatever the lobby last offered.
    betAmount = 0;
    numberOfPlayers = seats;
    numberOfPlayersEnum = NumberOfPlayersFor(seats);
    playersInfo.clear();
    playersInfo.emplace_back(0, false, localName, localId);
    const std::string prefix = bots ? "_Bot" : "_Player";
    for (std::int32_t seat = 1; seat < seats; ++seat) {
        // The board sorts and finds seats by user id, so a repeated draw is drawn again.
        std::string name;
        do name = prefix + std::to_string(engine::Random::Range(1, 1999));
        while (std::any_of(playersInfo.begin(), playersInfo.end(), [&](const auto& s) { return s.userId == name; }));
        playersInfo.emplace_back(seat, bots, bots ? name : "Player " + std::to_string(seat + 1), name);
    }
    if (bots) return;
    // Friends sit round the board in their numbers' order, "Player 2" next to this
    // device's player: the board seats by id from the local player's on (first the
    // ids after it, then, wrapping round, those before), so the ids drawn are
    // handed out in that order.
    std::vector<std::string> ids;
    for (std::size_t k = 1; k < playersInfo.size(); ++k) ids.push_back(playersInfo[k].userId);
    std::sort(ids.begin(), ids.end());
    std::stable_partition(ids.begin(), ids.end(), [&](const std::string& id) { return id > localId; });
    for (std::size_t k = 1; k < playersInfo.size(); ++k) playersInfo[k].userId = ids[k - 1];
}

void TempGameManager::LoadSceneBasedOnAddedIndex(const std::string& scenename) {
    gameObject()->engine().LoadScene(scenename);
}

}  // namespace crossrace
