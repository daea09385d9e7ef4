#include "Directory.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "Room.h"
#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

namespace crossrace::relay {

namespace {

constexpr const char* kLobbyChannel = "crossrace:lobby";
constexpr const char* kKickChannel = "crossrace:kick";
// Every node's whole list is read again this often, besides after a gap.
constexpr double kFullReadSeconds = 30;
// A code's epoch counter outlives its claims by far, so epochs only grow.
constexpr const char* kEpochTtlMs = "86400000";

// The oldest room of the index on another live, undrained node with a seat
// free once its players and live reservations are counted; the seat is
// reserved for the player. Index entries whose room expired are dropped; a
// room whose every seat is promised moves behind the others, so it cannot
// hide them from the scan.
constexpr const char* kSeatScript = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, 31)) do
  local r = redis.call('HMGET', 'room:' .. name, 'node', 'players', 'max', 'index')
  if not r[1] or r[4] ~= KEYS[1] then
    redis.call('ZREM', KEYS[1], name)
  elseif r[1] ~= ARGV[1] then
    local n = redis.call('HMGET', 'node:' .. r[1], 'addr', 'draining')
    if n[1] and n[2] ~= '1' then
      local v = 'resv:' .. name
      redis.call('ZREMRANGEBYSCORE', v, '-inf', now)
      if redis.call('ZSCORE', v, ARGV[2]) then return {name, n[1]} end
      local used = tonumber(r[2]) + redis.call('ZCARD', v)
      local later = now + tonumber(ARGV[3])
      if used < tonumber(r[3]) then
        redis.call('ZADD', v, later, ARGV[2])
        redis.call('PEXPIRE', v, ARGV[3])
        if used + 1 >= tonumber(r[3]) then redis.call('ZADD', KEYS[1], 'XX', later, name) end
        return {name, n[1]}
      end
      redis.call('ZADD', KEYS[1], 'XX', later, name)
    end
  end
end
return false)";

// A code held by another node stays its; otherwise it is this node's with
// a new epoch, which every later write of the holder must show.
constexpr const char* kClaimScript = R"(
local owner = redis.call('HGET', KEYS[1], 'node')
if owner and owner ~= ARGV[1] then return 0 end
local e = redis.call('INCR', KEYS[2])
redis.call('PEXPIRE', KEYS[2], ARGV[3])
redis.call('HSET', KEYS[1], 'node', ARGV[1], 'epoch', e)
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return e)";

// The heartbeat of a held code: renewed only under the holder's epoch; a
// lapsed code nobody took is claimed again; a code another took stays theirs.
constexpr const char* kRenewScript = R"(
local h = redis.call('HMGET', KEYS[1], 'node', 'epoch')
if not h[1] then
  local e = redis.call('INCR', KEYS[2])
  redis.call('PEXPIRE', KEYS[2], ARGV[4])
  redis.call('HSET', KEYS[1], 'node', ARGV[1], 'epoch', e)
  redis.call('PEXPIRE', KEYS[1], ARGV[3])
  return e
end
if h[1] == ARGV[1] and h[2] == ARGV[2] then
  redis.call('PEXPIRE', KEYS[1], ARGV[3])
  return tonumber(ARGV[2])
end
return 0)";

constexpr const char* kReleaseScript = R"(
local h = redis.call('HMGET', KEYS[1], 'node', 'epoch')
if h[1] == ARGV[1] and h[2] == ARGV[2] then redis.call('DEL', KEYS[1]) end
return 0)";

constexpr const char* kLocateScript = R"(
local n = redis.call('HGET', 'code:' .. ARGV[1], 'node')
if not n then n = redis.call('HGET', 'room:' .. ARGV[1], 'node') end
if not n or n == ARGV[2] then return false end
return redis.call('HGET', 'node:' .. n, 'addr'))";

constexpr const char* kReadScript = R"(
local out = {}
for _, n in ipairs(redis.call('SMEMBERS', 'nodes')) do
  local h = redis.call('HMGET', 'node:' .. n, 'addr', 'players', 'rooms', 'draining', 'capacity', 'version',
                      ARGV[1] == '1' and 'list' or 'none')
  if h[1] then table.insert(out, {n, h[1], h[2], h[3], h[4], h[5], h[6], h[7] or ''}) end
end
return out)";

std::string Number(long long v) { return std::to_string(v); }

long long ToNumber(const std::string& s) {
    long long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::optional<NodeAddress> ParseAddress(const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    long long port = ToNumber(text.substr(colon + 1));
    if (port < 1 || port > 65535) return std::nullopt;
    return NodeAddress{text.substr(0, colon), static_cast<int>(port)};
}

std::string AddressText(const NodeAddress& a) { return a.host + ":" + std::to_string(a.port); }

// Entries as length-prefixed RoomListUpdate frames, each within the wire's
// limits, so the reader decodes them with the relay's own bounds.
std::string PackEntries(const std::vector<wire::RoomEntry>& entries) {
    std::string out;
    std::size_t i = 0;
    while (i < entries.size()) {
        wire::RoomListUpdate chunk;
        std::size_t bytes = 16;
        do {
            bytes += entries[i].name.size() + 24 + TableBytes(entries[i].properties);
            chunk.entries.push_back(entries[i++]);
        } while (i < entries.size() && chunk.entries.size() < wire::kMaxRoomListChunk &&
                 bytes + entries[i].name.size() + 24 + TableBytes(entries[i].properties) <
                     wire::kMaxRelayFrameBytes * 3 / 4);
        auto frame = wire::Encode(wire::RelayMessage{std::move(chunk)});
        auto n = static_cast<std::uint32_t>(frame.size());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
        out.append(frame.begin(), frame.end());
    }
    return out;
}

// False when any part does not read: the whole text is then not trusted.
bool UnpackEntries(const std::string& text, std::vector<wire::RoomEntry>& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at < 4) return false;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) n = (n << 8) | static_cast<unsigned char>(text[at + k]);
        at += 4;
        if (n > text.size() - at) return false;
        auto m = wire::DecodeRelayFrame({reinterpret_cast<const std::uint8_t*>(text.data() + at), n});
        auto* list = m ? std::get_if<wire::RoomListUpdate>(&*m) : nullptr;
        if (!list) return false;
        out.insert(out.end(), list->entries.begin(), list->entries.end());
        at += n;
    }
    return true;
}

const std::string& TextOf(const RedisReply& r, std::size_t i) {
    static const std::string empty;
    return i < r.items.size() ? r.items[i].text : empty;
}

}  // namespace

Directory::Directory(DirectoryConfig config) : config_(std::move(config)) {
    link_ = std::make_unique<RedisLink>(config_.redisHost, config_.redisPort,
                                        std::vector<std::string>{kLobbyChannel, kKickChannel});
}

std::string Directory::IndexKey(std::int32_t maxPlayers, const engine::room::Table& properties) {
    // The table's wire form is canonical: a std::map, sorted by key.
    auto bytes = wire::Encode(wire::RelayMessage{wire::PropertiesChanged{properties, maxPlayers}});
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, bytes.data(), bytes.size(), nullptr, 0);
    static const char* digits = "0123456789abcdef";
    std::string out = "open:";
    for (unsigned char b : hash) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

void Directory::Send(Pending pending, std::vector<RedisCommand> commands) {
    std::uint64_t ticket = nextTicket_++;
    Ask ask = pending.ask;
    std::uint64_t client = pending.client;
    pending_.emplace(ticket, std::move(pending));
    if (link_->Submit(ticket, std::move(commands))) return;
    pending_.erase(ticket);
    // Refused at once: the asker hears it in the next Poll, as from Redis.
    if (ask == Ask::Seat || ask == Ask::Claim || ask == Ask::Locate) {
        Answer a;
        a.kind = ask == Ask::Seat ? Answer::Kind::Seat : ask == Ask::Claim ? Answer::Kind::Claim : Answer::Kind::Locate;
        a.client = client;
        a.unavailable = true;
        refusedAnswers_.push_back(std::move(a));
    }
    if (ask == Ask::Read) fullReadInFlight_ = false;
}

void Directory::AskSeat(std::uint64_t client, const std::string& index, const std::string& playerId) {
    Send({Ask::Seat, client, {}, {}, 0, false},
         {{"EVAL", kSeatScript, "1", index, config_.node, playerId, Number(kReservationMs)}});
}

void Directory::Claim(std::uint64_t client, const std::string& code) {
    Send({Ask::Claim, client, code, {}, 0, false},
         {{"EVAL", kClaimScript, "2", "code:" + code, "code:" + code + ":epoch", config_.node, Number(kLeaseMs),
           kEpochTtlMs}});
}

void Directory::Locate(std::uint64_t client, const std::string& name) {
    Send({Ask::Locate, client, name, {}, 0, false}, {{"EVAL", kLocateScript, "0", name, config_.node}});
}

void Directory::Release(const std::string& code, std::int64_t epoch) {
    Send({}, {{"EVAL", kReleaseScript, "1", "code:" + code, config_.node, Number(epoch)}});
}

void Directory::Arrived(const std::string& room, const std::string& playerId, const JoinableRoom* stillJoinable) {
    std::vector<RedisCommand> commands{{"ZREM", "resv:" + room, playerId}};
    if (stillJoinable)
        commands.push_back({"ZADD", stillJoinable->index, "XX",
                            Number(static_cast<long long>(stillJoinable->since * 1000)), room});
    Send({}, std::move(commands));
}

void Directory::SignedIn(const std::string& playerId) {
    Send({}, {{"PUBLISH", kKickChannel, config_.node + "\n" + playerId}});
}

void Directory::Changed(const std::vector<wire::RoomEntry>& listChanges, const std::vector<JoinableRoom>& joinable,
                        const std::vector<std::pair<std::string, std::string>>& notJoinable) {
    std::vector<RedisCommand> commands;
    // Removals first: a room whose listed properties changed moves index.
    for (auto& [name, index] : notJoinable) {
        commands.push_back({"DEL", "room:" + name});
        commands.push_back({"ZREM", index, name});
    }
    for (auto& r : joinable) AddRoom(commands, r);
    if (!listChanges.empty())
        commands.push_back({"PUBLISH", kLobbyChannel,
                            config_.node + "\n" + Number(++version_) + "\n" + PackEntries(listChanges)});
    if (!commands.empty()) Send({}, std::move(commands));
}

void Directory::AddRoom(std::vector<RedisCommand>& commands, const JoinableRoom& r) const {
    commands.push_back({"HSET", "room:" + r.name, "node", config_.node, "players", Number(r.players), "max",
                        Number(r.maxPlayers), "index", r.index});
    commands.push_back({"PEXPIRE", "room:" + r.name, Number(kLeaseMs)});
    // NX: a room moved back by its promised seats stays there.
    commands.push_back({"ZADD", r.index, "NX", Number(static_cast<long long>(r.since * 1000)), r.name});
}

void Directory::Heartbeat(const NodeState& state, double now) {
    const std::string key = "node:" + config_.node;
    std::vector<RedisCommand> commands{
        {"HSET", key, "addr", AddressText(config_.advertise), "players", Number(state.players), "rooms",
         Number(state.rooms), "draining", state.draining ? "1" : "0", "capacity", Number(config_.capacity),
         "version", Number(version_), "list", PackEntries(state.listed)},
        {"PEXPIRE", key, Number(kLeaseMs)},
        {"SADD", "nodes", config_.node},
    };
    for (auto& r : state.joinable) AddRoom(commands, r);
    Pending p{Ask::Heartbeat, 0, {}, {}, commands.size(), false};
    for (auto& [code, epoch] : state.codes) {
        p.codes.push_back(code);
        commands.push_back({"EVAL", kRenewScript, "2", "code:" + code, "code:" + code + ":epoch", config_.node,
                            Number(epoch), Number(kLeaseMs), kEpochTtlMs});
    }
    Send(std::move(p), std::move(commands));
    bool withLists = fullReadWanted_ || now >= nextFullRead_;
    if (withLists && fullReadInFlight_) withLists = false;  // the one out answers it
    ReadNodes(withLists);
    if (withLists) nextFullRead_ = now + kFullReadSeconds;
}

void Directory::ReadNodes(bool withLists) {
    if (withLists) {
        fullReadWanted_ = false;
        fullReadInFlight_ = true;
    }
    Send({Ask::Read, 0, {}, {}, 0, withLists}, {{"EVAL", kReadScript, "0", withLists ? "1" : "0"}});
}

Directory::Events Directory::Poll(double now) {
    (void)now;
    Events out;
    out.answers = std::exchange(refusedAnswers_, {});
    bool resubscribed = false;
    for (auto& m : link_->TakePublished(&resubscribed)) {
        if (m.channel == kKickChannel) {
            auto nl = m.payload.find('\n');
            if (nl != std::string::npos && m.payload.compare(0, nl, config_.node) != 0)
                out.kicks.push_back(m.payload.substr(nl + 1));
        } else if (m.channel == kLobbyChannel) {
            if (fullReadInFlight_) heldDiffs_.push_back(std::move(m.payload));
            else ApplyDiff(m.payload, out);
        }
    }
    // What was published while unsubscribed is lost: read it all again.
    if (resubscribed) fullReadWanted_ = true;
    for (auto& result : link_->TakeResults()) {
        auto it = pending_.find(result.ticket);
        if (it == pending_.end()) continue;
        Pending p = std::move(it->second);
        pending_.erase(it);
        const RedisReply* first = result.ok && !result.replies.empty() ? &result.replies[0] : nullptr;
        bool failed = !first || first->type == RedisReply::Type::Error;
        switch (p.ask) {
            case Ask::Seat:
            case Ask::Claim:
            case Ask::Locate: {
                Answer a;
                a.kind = p.ask == Ask::Seat ? Answer::Kind::Seat : p.ask == Ask::Claim ? Answer::Kind::Claim
                                                                                       : Answer::Kind::Locate;
                a.client = p.client;
                a.room = p.name;
                a.unavailable = failed;
                if (!failed && p.ask == Ask::Seat && first->type == RedisReply::Type::Array) {
                    a.room = TextOf(*first, 0);
                    if (auto where = ParseAddress(TextOf(*first, 1))) a.ok = true, a.where = *where;
                } else if (!failed && p.ask == Ask::Claim) {
                    a.epoch = first->integer;
                    a.ok = a.epoch > 0;
                } else if (!failed && p.ask == Ask::Locate && first->type == RedisReply::Type::Text) {
                    if (auto where = ParseAddress(first->text)) a.ok = true, a.where = *where;
                }
                out.answers.push_back(std::move(a));
                break;
            }
            case Ask::Heartbeat:
                if (!result.ok) break;
                for (std::size_t i = 0; i < p.codes.size(); ++i) {
                    std::size_t at = p.firstCode + i;
                    if (at >= result.replies.size() || result.replies[at].type != RedisReply::Type::Integer) continue;
                    if (result.replies[at].integer == 0) out.fenced.push_back(p.codes[i]);
                    else out.reclaimed.emplace_back(p.codes[i], result.replies[at].integer);
                }
                break;
            case Ask::Read:
                if (p.withLists) fullReadInFlight_ = false;
                if (failed) {
                    if (p.withLists) fullReadWanted_ = true;
                    break;
                }
                ApplyRead(*first, p.withLists, out);
                if (p.withLists)
                    for (auto& d : std::exchange(heldDiffs_, {})) ApplyDiff(d, out);
                break;
            case Ask::Ignore: break;
        }
    }
    return out;
}

void Directory::ApplyRead(const RedisReply& reply, bool withLists, Events& out) {
    std::map<std::string, bool> seen;
    for (auto& row : reply.items) {
        if (row.items.size() < 8) continue;
        const std::string& name = row.items[0].text;
        if (name == config_.node) continue;
        auto where = ParseAddress(row.items[1].text);
        if (!where) continue;
        seen[name] = true;
        bool known = nodes_.count(name) > 0;
        Remote& n = nodes_[name];
        n.where = *where;
        n.players = static_cast<int>(ToNumber(row.items[2].text));
        n.rooms = static_cast<int>(ToNumber(row.items[3].text));
        n.draining = row.items[4].text == "1";
        n.capacity = static_cast<int>(ToNumber(row.items[5].text));
        if (!known && !withLists) fullReadWanted_ = true;  // a node came up: its list is wanted
        if (!withLists) continue;
        std::vector<wire::RoomEntry> entries;
        if (!UnpackEntries(row.items[7].text, entries)) continue;
        std::map<std::string, wire::RoomEntry> fresh;
        for (auto& e : entries) fresh[e.name] = e;
        for (auto& [room, e] : n.entries)
            if (!fresh.count(room)) out.listChanges.push_back(wire::RoomEntry{room, 0, 0, false, true, {}});
        for (auto& [room, e] : fresh) out.listChanges.push_back(e);
        n.entries = std::move(fresh);
        n.version = ToNumber(row.items[6].text);
    }
    // A node whose entry expired is gone, and its rooms with it.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        auto next = std::next(it);
        if (!seen.count(it->first)) Forget(it->first, out);
        it = next;
    }
}

void Directory::ApplyDiff(const std::string& payload, Events& out) {
    auto a = payload.find('\n');
    auto b = a == std::string::npos ? a : payload.find('\n', a + 1);
    if (b == std::string::npos) return;
    std::string node = payload.substr(0, a);
    if (node == config_.node) return;
    std::int64_t version = ToNumber(payload.substr(a + 1, b - a - 1));
    auto it = nodes_.find(node);
    if (it == nodes_.end() || it->second.version < 0) {
        fullReadWanted_ = true;  // not read yet: its whole list comes with the read
        return;
    }
    Remote& n = it->second;
    if (version <= n.version) return;  // already in what was read
    if (version != n.version + 1) {
        fullReadWanted_ = true;  // a change went missing
        return;
    }
    std::vector<wire::RoomEntry> entries;
    if (!UnpackEntries(payload.substr(b + 1), entries)) {
        fullReadWanted_ = true;
        return;
    }
    n.version = version;
    for (auto& e : entries) {
        if (e.removed) n.entries.erase(e.name);
        else n.entries[e.name] = e;
        out.listChanges.push_back(e);
    }
}

void Directory::Forget(const std::string& node, Events& out) {
    auto it = nodes_.find(node);
    if (it == nodes_.end()) return;
    for (auto& [room, e] : it->second.entries) out.listChanges.push_back(wire::RoomEntry{room, 0, 0, false, true, {}});
    nodes_.erase(it);
}

std::pair<int, int> Directory::OthersCounts() const {
    std::pair<int, int> sum{0, 0};
    for (auto& [name, n] : nodes_) sum.first += n.players, sum.second += n.rooms;
    return sum;
}

std::vector<wire::RoomEntry> Directory::RemoteEntries() const {
    std::vector<wire::RoomEntry> all;
    for (auto& [name, n] : nodes_)
        for (auto& [room, e] : n.entries) all.push_back(e);
    return all;
}

std::optional<NodeAddress> Directory::SpareNode() const {
    const Remote* best = nullptr;
    for (auto& [name, n] : nodes_) {
        if (n.draining || (n.capacity > 0 && n.players >= n.capacity)) continue;
        if (!best || n.players < best->players) best = &n;
    }
    if (!best) return std::nullopt;
    return best->where;
}

}  // namespace crossrace::relay
