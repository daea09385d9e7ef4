/*
 * Looks up a room's lobby keys and estimates a property table's wire size.
 */
#include "Room.h"

#include <algorithm>

namespace crossrace::relay {

bool Room::Listed(const std::string& key) const {
    return std::find(lobbyKeys.begin(), lobbyKeys.end(), key) != lobbyKeys.end();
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
