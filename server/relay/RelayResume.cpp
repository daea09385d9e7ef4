#include <algorithm>
#include <atomic>
#include <charconv>
#include <set>
#include <thread>
#include <utility>

#include "Relay.h"

namespace crossrace::relay {

// A room's log read back and replayed.
struct Replayed {
    std::unique_ptr<Room> room;  // null when over or when it did not replay
    double last = 0;             // the time of its last record
    bool over = false;
    std::string problem;
};

namespace {

std::string Hex(const wire::Bytes& bytes) {
    return wire::ToHex(bytes.data(), bytes.size());
}

std::optional<wire::RelayMessage> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0 || hex.size() > 2 * wire::kMaxRelayFrameBytes) return std::nullopt;
    wire::Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16).ec != std::errc())
            return std::nullopt;
    return wire::DecodeRelayFrame(bytes);
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        auto space = line.find(' ');
        out.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return out;
}

bool ReadInt(std::string_view text, long long lo, long long hi, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

// A room as its log leaves it; pure, so logs replay side by side.
Replayed Replay(const SavedLog& saved) {
    Replayed out;
    auto fail = [&](const std::string& why) {
        out.problem = why;
        out.room.reset();
        return std::move(out);
    };
    if (saved.lines.empty()) return fail("empty");
    if (saved.lines.back() == "X") {
        out.over = true;  // ended before it could be moved
        return out;
    }
    auto head = Words(saved.lines.front());
    long long serial = 0, first = 0;
    double at = 0;
    if (head.size() != 7 || head[0] != "H" || !ReadInt(head[1], 1, 1LL << 53, serial) ||
        !ReadInt(head[2], 0, static_cast<long long>(wire::kMaxMatchSeats) - 1, first) || !ReadTime(head[3], at))
        return fail("no header");
    auto seed = wire::SeedFromHex(head[4]);
    auto state = FromHex(head[5]);
    auto announce = FromHex(head[6]);
    auto* joined = state ? std::get_if<wire::JoinedRoom>(&*state) : nullptr;
    auto* seatsMsg = announce ? std::get_if<wire::MatchSeats>(&*announce) : nullptr;
    auto mode = seatsMsg ? ModeFromText(seatsMsg->mode) : std::nullopt;
    if (!seed || !joined || !seatsMsg || !mode || seatsMsg->seats.size() < 2)
        return fail("a header that does not read");
    const wire::RoomState& s = joined->room;

    std::vector<RefereeSeat> seats;
    for (auto& seat : seatsMsg->seats) seats.push_back({seat.userId, seat.nickName, seat.bot});
    out.room = std::make_unique<Room>();
    Room* r = out.room.get();
    r->serial = static_cast<std::uint64_t>(serial);
    r->name = s.name;
    r->isPrivate = s.name.empty() || s.name[0] != '#';
    r->maxPlayers = s.maxPlayers;
    r->open = s.open;
    r->visible = s.visible;
    r->publishUserId = s.publishUserId;
    r->lobbyKeys = s.lobbyKeys;
    r->properties = s.properties;
    r->referee = std::make_unique<Referee>(*mode, seats, static_cast<int>(first), *seed, at);
    r->seatsAnnounced = *seatsMsg;
    r->keepsSeats = true;
    r->logFile = saved.file;
    for (auto& p : s.players) r->nextActor = std::max(r->nextActor, p.actor + 1);

    // The same calls in the same order at the same times: the referee reads
    // no clock and draws from the seed, so it comes out where it was.
    Referee& referee = *r->referee;
    std::set<int> departed;
    double last = at;
    for (std::size_t i = 1; i < saved.lines.size(); ++i) {
        auto w = Words(saved.lines[i]);
        double t = 0;
        long long seat = 0, code = 0, pawn = 0;
        if (w.size() < 2 || !ReadTime(w[1], t))
            return fail("a record that does not read at line " + std::to_string(i + 1));
        if (w[0] == "E" && w.size() == 5 && ReadInt(w[2], 0, 3, seat) && ReadInt(w[3], 23, 24, code) &&
            ReadInt(w[4], -1, 3, pawn)) {
            Table content{{"PlayerIndex", static_cast<int>(seat)}};
            if (code == 23) {
                content["ClickedPawn"] = static_cast<int>(pawn);
                content["MoveValue"] = referee.State().Held();
            }
            if (referee.OnEvent(static_cast<int>(seat), static_cast<std::uint8_t>(code), content, t))
                return fail("the match went otherwise at line " + std::to_string(i + 1));
        } else if (w[0] == "D" && w.size() == 3 && ReadInt(w[2], 0, 3, seat)) {
            r->matchLog.push_back({41, static_cast<std::int8_t>(seat), -1, -1});
            departed.insert(static_cast<int>(seat));
            referee.OnDeparture(static_cast<int>(seat), t);
        } else if (w[0] == "U" && w.size() == 2) {
            referee.Update(t);
        } else if (w[0] == "R" && w.size() == 2) {
            referee.Rearm(t);
        } else {
            return fail("an unknown record at line " + std::to_string(i + 1));
        }
        for (auto& m : referee.TakeOutbox()) {
            if (auto* p = std::get_if<wire::PropertiesChanged>(&m))
                for (auto& [k, v] : p->changes) r->properties[k] = v;
            if (auto* e = std::get_if<wire::Event>(&m); e && r->keepsSeats && !AppendLogEntry(*r, *e))
                return fail("a log past its bound");
        }
        last = std::max(last, t);
    }
    if (referee.Over()) {
        out.over = true;  // its end was not written: it is over all the same
        out.room.reset();
        return out;
    }
    for (std::size_t seat = 0; seat < seats.size(); ++seat) {
        if (seats[seat].bot || departed.count(static_cast<int>(seat))) continue;
        auto p =
            std::find_if(s.players.begin(), s.players.end(), [&](auto& p) { return p.userId == seats[seat].userId; });
        if (p != s.players.end()) r->held.push_back({p->userId, p->nickName, p->actor, 0});
    }
    out.last = last;
    return out;
}

}  // namespace

// "H serial first-seat time seed room-state seats": the room as its seats
// were fixed, with every player's user id, and the match's seed.
std::string Relay::HeaderRecord(const Room& r, const wire::Seed& seed, int first, double at) const {
    // Actor 1: a room state names a viewer; this one has none.
    wire::RoomState s{r.name, 1, r.maxPlayers, r.open, r.visible, r.publishUserId, r.lobbyKeys, r.properties, 0, {}};
    for (Client* m : r.members) s.players.push_back({m->actor, m->who.playerId, m->who.name});
    return "H " + std::to_string(r.serial) + " " + std::to_string(first) + " " + TimeText(at) + " " +
           wire::ToHex(seed) + " " + Hex(wire::Encode(wire::RelayMessage{wire::JoinedRoom{s}})) + " " +
           Hex(wire::Encode(wire::RelayMessage{r.seatsAnnounced}));
}

void Relay::WriteLogs() {
    if (logDirty_.empty()) return;
    for (Room* r : logDirty_) {
        if (r->logFile.empty()) continue;
        if (!store_->Append(r->logFile, r->logPending)) {
            log.Limited("log-write", now_, "room " + r->name + ": its log could not be written; it will not resume");
            store_->Drop(r->logFile);
            r->logFile.clear();
        }
        r->logPending.clear();
    }
    logDirty_.clear();
}

void Relay::EndLog(Room& r) {
    Record(r, "X");
    WriteLogs();
    if (!r.logFile.empty()) store_->Finish(r.logFile);
    r.logFile.clear();
}

void Relay::Resume(double now) {
    std::vector<std::string> problems;
    auto saved = store_->Load(&problems);
    // Rooms are independent: their logs replay on a few threads.
    std::vector<Replayed> replayed(saved.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned w = 0; w < threads && w < saved.size(); ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < saved.size();) replayed[i] = Replay(saved[i]);
        });
    for (auto& w : workers) w.join();
    double clock = 0;
    std::vector<Room*> resumed;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        std::string problem = replayed[i].problem;
        Room* r = replayed[i].room.get();
        if (replayed[i].over)
            store_->Finish(saved[i].file);
        else if (problem.empty() && r && rooms_.size() >= wire::kMaxRooms)
            problem = "the relay holds its most rooms";
        else if (problem.empty() && r && ResumeRoom(replayed[i], clock, &problem))
            resumed.push_back(r);
        if (!problem.empty()) problems.push_back(saved[i].file + ": " + problem);
    }
    for (auto& p : problems) log.Limited("resume", now, "not resumed: " + p);
    // The shared clock goes on where the logs end: the time the relay was
    // away counts for no match.
    startedAt_ = now - clock / config_.timeScale;
    for (Room* r : resumed) {
        Record(*r, "R " + TimeText(clock));
        r->referee->Rearm(clock);
        ResumePayments(*r, now);
        // Every person still seated gets the grace to come back.
        auto seats = std::exchange(r->held, {});
        for (auto& seat : seats) {
            seat.until = clock + wire::kRejoinGraceSeconds;
            HoldSeat(*r, std::move(seat));
        }
        DrainReferee(*r);
    }
    WriteLogs();
    if (!resumed.empty()) log.Limited("resumed", now, "resumed " + std::to_string(resumed.size()) + " rooms");
}

bool Relay::ResumeRoom(Replayed& replayed, double& clock, std::string* problem) {
    Room* r = replayed.room.get();
    if (rooms_.count(r->name)) {
        *problem = "a second room named " + r->name;
        return false;
    }
    clock = std::max(clock, replayed.last);
    nextRoomSerial_ = std::max(nextRoomSerial_, r->serial + 1);
    refereed_[r->serial] = r;
    rooms_.emplace(r->name, std::move(replayed.room));
    return true;
}

}  // namespace crossrace::relay
