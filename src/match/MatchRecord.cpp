#include "match/MatchRecord.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "state/Enumerations.h"

namespace crossrace {

using nlohmann::json;

namespace {
// HeaderLine writes both values and Parse compares them for equality, so changing either one makes
// existing records unreadable.
constexpr const char* kMagic = "crossrace match record";
constexpr int kFormat = 1;

// An indent of -1 keeps the object on one line, which the line-based reading relies on. Invalid
// UTF-8, for example in a player name, is replaced instead of raising an exception.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A whole number within the range, or nullopt.
std::optional<int> Int(const json& j, const char* key, int lo, int hi) {
    // A missing key, a fraction such as 2.0 and a value out of range all give nullopt, so callers
    // choose between refusing and a default. The range is checked before the value is narrowed to
    // int.
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    auto v = it->get<long long>();
    if (v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}
}  // namespace

std::string MatchRecord::HeaderLine(const MatchRecord& r) {
    json players = json::array();
    for (const auto& p : r.players)
        players.push_back({{"index", p.playerIndex}, {"bot", p.isBot}, {"name", p.playerName}, {"userId", p.userId}});
    json j = {{"record", kMagic},     {"format", kFormat},  {"mode", r.mode},     {"seats", r.seats},
                 {"seed", r.seed},       {"me", r.me},         {"myName", r.myName}, {"master", r.master},
                 {"private", r.privateRoom}, {"strength", r.strength}, {"turnSeconds", r.turnSeconds}, {"autopilot", r.autopilot},
                 {"players", players}};
    if (!r.commitment.empty()) j["commitment"] = r.commitment;
    return Dump(j);
}

std::string MatchRecord::ActionLine(const Action& a) {
    json j = {{"t", a.t}};
    switch (a.kind) {
        case Action::Kind::Turn: j["turn"] = a.turn; break;
        case Action::Kind::Names: j["names"] = a.names; break;
        case Action::Kind::Dice:
            j["seat"] = a.seat;
            j["dice"] = a.value;
            break;
        case Action::Kind::Pawn:
            j["seat"] = a.seat;
            j["pawn"] = a.pawn;
            j["move"] = a.value;
            break;
        case Action::Kind::Timeout:
            j["seat"] = a.seat;
            j["timeout"] = true;
            break;
        case Action::Kind::Left:
            j["seat"] = a.seat;
            j["left"] = true;
            break;
    }
    return Dump(j);
}

std::string MatchRecord::RankingLine(double t, const std::vector<Placed>& ranking, const std::string& diceSeed) {
    json list = json::array();
    for (const auto& p : ranking) list.push_back({{"userId", p.userId}, {"name", p.name}, {"points", p.points}});
    json j = {{"t", t}, {"ranking", list}};
    if (!diceSeed.empty()) j["diceSeed"] = diceSeed;
    return Dump(j);
}

std::optional<MatchRecord> MatchRecord::Parse(const std::string& text, std::string& error) {
    MatchRecord r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    double last = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        if (!header) {
            if (j.value("record", "") != kMagic) return fail("not a crossrace match record");
            if (j.value("format", 0) != kFormat) return fail("a record format this version does not read");
            r.mode = j.value("mode", "");
            if (!SelectedGameModeFromString(r.mode)) return fail("no such mode '" + r.mode + "'");
            auto seats = Int(j, "seats", 2, 4);
            if (!seats) return fail("the seat count must be 2, 3 or 4");
            r.seats = *seats;
            auto seed = j.find("seed");
            if (seed == j.end() || !seed->is_number_unsigned()) return fail("no seed");
            r.seed = seed->get<std::uint64_t>();
            r.me = j.value("me", "");
            r.myName = j.value("myName", "");
            r.master = j.value("master", true);
            r.privateRoom = j.value("private", false);
            r.strength = j.value("strength", "normal");
            r.autopilot = j.value("autopilot", false);
            r.turnSeconds = Int(j, "turnSeconds", 0, 3600).value_or(15);
            r.commitment = j.value("commitment", "");
            auto players = j.find("players");
            if (players == j.end() || !players->is_array() || static_cast<int>(players->size()) != r.seats)
                return fail("the seat list must have one entry per seat");
            for (const json& p : *players) {
                if (!p.is_object() || !p.contains("userId") || !p["userId"].is_string()) return fail("a seat without a user id");
                NumberOfPlayersAndIsBot seat(Int(p, "index", 0, 3).value_or(0), p.value("bot", false),
                                             p.value("name", ""), p["userId"].get<std::string>());
                for (const auto& other : r.players)
                    if (other.userId == seat.userId) return fail("two seats with the user id " + seat.userId);
                r.players.push_back(seat);
            }
            bool found = false;
            for (const auto& p : r.players) found = found || p.userId == r.me;
            if (!found) return fail("the recording player '" + r.me + "' has no seat");
            header = true;
            continue;
        }
        if (r.ranking) return fail("a line after the ranking");
        auto t = j.find("t");
        if (t == j.end() || !t->is_number() || t->get<double>() < last) return fail("no time, or a time before the line above");
        last = t->get<double>();
        if (j.contains("ranking")) {
            if (!j["ranking"].is_array()) return fail("the ranking is not a list");
            std::vector<Placed> ranking;
            for (const json& p : j["ranking"]) {
                if (!p.is_object()) return fail("a ranking entry is not an object");
                ranking.push_back({p.value("userId", ""), p.value("name", ""), p.value("points", 0)});
            }
            r.ranking = ranking;
            r.diceSeed = j.value("diceSeed", "");
            continue;
        }
        Action a;
        a.t = last;
        a.line = number;
        a.text = line;
        if (j.contains("turn")) {
            if (!j["turn"].is_string()) return fail("a turn that names no user id");
            a.kind = Action::Kind::Turn;
            a.turn = j["turn"].get<std::string>();
        } else if (j.contains("names")) {
            if (!j["names"].is_array() || static_cast<int>(j["names"].size()) != r.seats)
                return fail("names must list every seat");
            a.kind = Action::Kind::Names;
            for (const json& n : j["names"]) {
                if (!n.is_string()) return fail("a name that is not text");
                a.names.push_back(n.get<std::string>());
            }
        } else {
            auto seat = Int(j, "seat", 0, r.seats - 1);
            if (!seat) return fail("no seat, or a seat the match does not have");
            a.seat = *seat;
            if (j.contains("dice")) {
                auto v = Int(j, "dice", 1, 6);
                if (!v) return fail("a dice value outside 1-6");
                a.kind = Action::Kind::Dice;
                a.value = *v;
            } else if (j.contains("pawn")) {
                auto p = Int(j, "pawn", 0, 3);
                auto v = Int(j, "move", 1, 6);
                if (!p || !v) return fail("a pawn choice needs a pawn 0-3 and a move 1-6");
                a.kind = Action::Kind::Pawn;
                a.pawn = *p;
                a.value = *v;
            } else if (j.value("timeout", false)) {
                a.kind = Action::Kind::Timeout;
            } else if (j.value("left", false)) {
                a.kind = Action::Kind::Left;
            } else {
                return fail("an action of no known kind");
            }
        }
        r.actions.push_back(std::move(a));
    }
    if (!header) {
        number = 1;
        return fail("the record is empty");
    }
    return r;
}

}  // namespace crossrace
