#include "match/BoardDigest.h"

#include <cstdio>

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/text/Hash.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

// Two seats may give "a:3,-1,0,7/12;b:-1,-1,-1,-1/0|turn=0". A null pawn is written as -1, like
// one at base, and a seat without a panel scores 0.
std::string BoardDigest::Text(const OfflineGameplay& match) {
    std::string out;
    for (const OfflinePlayerController* seat : match.orderedOfflinePlayerControllers) {
        if (!seat) continue;
        if (!out.empty()) out += ';';
        out += seat->GetUserId();
        out += ':';
        for (std::size_t i = 0; i < seat->pawns.size(); ++i) {
            if (i) out += ',';
            out += std::to_string(seat->pawns[i] ? seat->pawns[i]->GetCurrentIndex() : -1);
        }
        out += '/';
        const PlayerInfoUIController* panel = seat->GetPlayerUiInfo();
        out += std::to_string(panel ? panel->PlayerScore : 0);
    }
    out += "|turn=";
    out += std::to_string(match.SharedIndexOf(match.GetCurrentPlayer()));
    return out;
}

std::string BoardDigest::Hash(const OfflineGameplay& match) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(engine::text::Fnv1a64(Text(match))));
    return buf;
}

}  // namespace crossrace
