#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine::room {

// The three value kinds that event contents and room properties may hold.
using Value = std::variant<std::int32_t, std::string, double>;
// Text keys to values; ordered, so every device walks it the same way.
using Table = std::map<std::string, Value>;

// Typed reads; nullopt when the key is missing or holds another kind.
template <class T>
std::optional<T> Get(const Table& t, const std::string& key) {
    auto it = t.find(key);
    if (it == t.end()) return std::nullopt;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}
inline std::optional<std::int32_t> GetInt(const Table& t, const std::string& key) { return Get<std::int32_t>(t, key); }
inline std::optional<std::string> GetText(const Table& t, const std::string& key) { return Get<std::string>(t, key); }
inline std::optional<double> GetFloat(const Table& t, const std::string& key) { return Get<double>(t, key); }

// A player of the room as the service knows it.
struct Player {
    int actorNumber = 0;
    std::string userId;
    std::string nickName;
    bool isLocal = false;
    bool isInactive = false;
};

// An event as it arrives: code, content (absent, or a table), sender's actor.
struct EventData {
    std::uint8_t code = 0;
    std::optional<Table> content;
    int sender = 0;
};

// The seats of a refereed match as the relay fixed them when the room closed,
// in the shared order (ascending user id).
struct MatchSeating {
    struct Seat {
        std::string userId;
        std::string nickName;
        bool bot = false;
    };
    std::string mode;
    std::vector<Seat> seats;
    int yourSeat = -1;  // -1: this device holds no seat
    double turnSeconds = 15;
    std::string commitment;  // hex SHA-256 of the seed the dice are drawn from
};

// The relay's end of a refereed match.
struct MatchEnd {
    std::vector<int> ranking;  // seats, best first; seats out for missed turns left out
    std::vector<int> points;   // by seat
    std::string seed;          // hex of the seed behind the commitment
};

}  // namespace engine::room
