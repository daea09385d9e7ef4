#include "match/RelayRanking.h"

#include <algorithm>

#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "state/CustomLogger.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

std::vector<OfflinePlayerController*> RelayRanking::Seats(const OfflineGameplay& game,
                                                          const engine::room::MatchEnd& end) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    std::vector<OfflinePlayerController*> ranking;
    for (int index : end.ranking) {
        auto* seat = index >= 0 && index < static_cast<int>(seats.size()) ? seats[static_cast<std::size_t>(index)] : nullptr;
        if (!seat || std::find(ranking.begin(), ranking.end(), seat) != ranking.end()) {
            CustomLogger::ShowErrorLog("The relay's ranking names seat " + std::to_string(index) + " that it cannot");
            continue;
        }
        ranking.push_back(seat);
    }
    return ranking;
}

std::string RelayRanking::Text(const OfflineGameplay& game, const std::vector<OfflinePlayerController*>& ranking,
                               const std::vector<int>* points) {
    std::string text;
    for (auto* seat : ranking) {
        int index = game.SharedIndexOf(seat);
        int score = points ? (*points)[static_cast<std::size_t>(index)] : seat->GetPlayerUiInfo()->PlayerScore;
        text += (text.empty() ? "" : ", ") + seat->GetUserId() + " " + std::to_string(score);
    }
    return "[" + text + "]";
}

void RelayRanking::Compare(const OfflineGameplay& game, const std::vector<OfflinePlayerController*>& mine,
                           const std::vector<OfflinePlayerController*>& relays, const engine::room::MatchEnd& end) {
    const auto& seats = game.orderedOfflinePlayerControllers;
    const std::vector<int>* points = end.points.size() == seats.size() ? &end.points : nullptr;
    std::string mineText = Text(game, mine, nullptr);
    std::string relayText = Text(game, relays, points);
    if (mineText != relayText)
        CustomLogger::ShowErrorLog("This device's ranking " + mineText + " differs from the relay's " + relayText);
    if (!points) return;
    // The relay's points are the match's, as its order is.
    for (std::size_t i = 0; i < seats.size(); ++i) {
        auto* panel = seats[i]->GetPlayerUiInfo();
        if (panel->PlayerScore == (*points)[i]) continue;
        panel->PlayerScore = (*points)[i];
        panel->UpdateScoreInfo();
    }
}

}  // namespace crossrace
