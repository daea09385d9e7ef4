#include "Room.h"

#include <algorithm>

namespace crossrace::relay {

bool Room::Listed(const std::string& key) const {
    return std::find(lobbyKeys.begin(), lobbyKeys.end(), key) != lobbyKeys.end();
}

namespace {
std::int8_t Small(const std::optional<std::int32_t>& v) { return static_cast<std::int8_t>(v.value_or(-1)); }
}  // namespace

bool AppendLogEntry(Room& r, const engine::room::wire::Event& e) {
    if (r.matchLog.size() >= engine::room::wire::kMaxMatchLogEvents) return false;
    if (!e.content) return true;
    const engine::room::Table& t = *e.content;
    LogEntry entry{e.code, -1, -1, -1};
    if (e.code == 22) {
        auto turn = engine::room::GetText(t, "turn");
        for (std::size_t s = 0; turn && s < r.referee->Seats().size(); ++s)
            if (r.referee->Seats()[s].userId == *turn) entry.seat = static_cast<std::int8_t>(s);
    } else if (e.code == 25) {
        entry.seat = Small(engine::room::GetInt(t, "PlayerTurn"));
    } else {
        entry.seat = Small(engine::room::GetInt(t, "PlayerIndex"));
        entry.pawn = Small(engine::room::GetInt(t, "ClickedPawn"));
        entry.value = Small(engine::room::GetInt(t, e.code == 24 ? "DiceValue" : "MoveValue"));
    }
    r.matchLog.push_back(entry);
    return true;
}

std::size_t TableBytes(const engine::room::Table& t) {
    // A table with "ab" set to "xyz" gives 5 + 7 + 8 = 20.
    std::size_t n = 5;
    for (auto& [k, v] : t) {
        n += k.size() + 5;
        if (auto* s = std::get_if<std::string>(&v)) n += s->size() + 5;
        else n += 9;
    }
    return n;
}

}  // namespace crossrace::relay
