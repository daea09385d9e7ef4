#include "platform/room/wire/Codec.h"

#include <msgpack.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/room/wire/Limits.h"
#include "platform/text/Utf8.h"

namespace engine::room::wire {

namespace {

// ---- Encoding -------------------------------------------------------------

// msgpack-cxx's own pack_double writes a whole double (10.0) as an integer,
// so 10.0 would arrive as 10: this packer writes every double as float64.
struct Packer : msgpack::packer<msgpack::sbuffer> {
    // The base writes to the buffer through its own reference; out is a second one to the same
    // buffer, so the bytes of pack_double land in sequence with the rest.
    explicit Packer(msgpack::sbuffer& buffer) : msgpack::packer<msgpack::sbuffer>(buffer), out(buffer) {}
    // This hides the base's function and does not override it: it takes effect only on calls made
    // through a Packer, which is why the helpers below take Packer& and not the base type.
    void pack_double(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char b[9];
        b[0] = static_cast<char>(0xcb);
        // Highest byte first, as MessagePack asks, whatever the byte order of the device. For 10.0
        // the bits are 0x4024000000000000: i = 0 shifts by 56 and gives 0x40, i = 1 shifts by 48
        // and gives 0x24, and the other six bytes are 0, all after the float64 marker 0xcb.
        for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
        out.write(b, sizeof b);
    }
    msgpack::sbuffer& out;
};

void PackText(Packer& p, const std::string& s) {
    // The length is in bytes, not characters. Neither length nor UTF-8 is checked here;
    // Reader::Text does that on the other end.
    p.pack_str(static_cast<std::uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

void PackValue(Packer& p, const Value& v) {
    // The kind held by the variant decides the wire type, so it survives the trip: the integer 10
    // comes back as an int32 and 10.0 as a double.
    if (auto* i = std::get_if<std::int32_t>(&v)) p.pack_int32(*i);
    else if (auto* s = std::get_if<std::string>(&v)) PackText(p, *s);
    else p.pack_double( std::get<double>(v));  // always float64, even 10.0
}

void PackTable(Packer& p, const Table& t) {
    // The header promises the number of pairs, so exactly that many keys and values must follow.
    // The map is walked in key order, whatever order the entries were added in.
    p.pack_map(static_cast<std::uint32_t>(t.size()));
    for (auto& [k, v] : t) {
        PackText(p, k);
        PackValue(p, v);
    }
}

void PackContent(Packer& p, const std::optional<Table>& t) {
    // Nil stands for no content, which is different from an empty table; Reader::Content tells the
    // two apart again.
    if (t) PackTable(p, *t);
    else p.pack_nil();
}

void PackTexts(Packer& p, const std::vector<std::string>& list) {
    p.pack_array(static_cast<std::uint32_t>(list.size()));
    for (auto& s : list) PackText(p, s);
}

void PackBool(Packer& p, bool b) { b ? p.pack_true() : p.pack_false(); }

void PackInts(Packer& p, const std::vector<std::int32_t>& list) {
    p.pack_array(static_cast<std::uint32_t>(list.size()));
    for (auto i : list) p.pack_int32(i);
}

void PackPlayer(Packer& p, const PlayerInfo& pl) {
    // Three values in the order Reader::Player expects; the whole array counts as one field of the
    // message around it.
    p.pack_array(3);
    p.pack_int32(pl.actor);
    PackText(p, pl.userId);
    PackText(p, pl.nickName);
}

void PackOptions(Packer& p, const RoomOptions& o) {
    p.pack_array(6);
    p.pack_int32(o.maxPlayers);
    PackTable(p, o.properties);
    PackTexts(p, o.lobbyKeys);
    PackBool(p, o.publishUserId);
    PackBool(p, o.open);
    PackBool(p, o.visible);
}

// Each message packs its fields after the code; Fields<T> says how many.
struct FieldPacker {
    Packer& p;
    void operator()(const Hello& m) {
        p.pack_int32(m.protocol);
        PackText(p, m.token);
    }
    void operator()(const JoinLobby&) {}
    void operator()(const LeaveLobby&) {}
    void operator()(const JoinRandomRoom& m) {
        PackTable(p, m.expected);
        p.pack_int32(m.maxPlayers);
    }
    void operator()(const CreateRoom& m) {
        PackText(p, m.name);
        PackOptions(p, m.options);
    }
    void operator()(const JoinRoom& m) { PackText(p, m.name); }
    void operator()(const LeaveRoom& m) { PackBool(p, m.becomeInactive); }
    void operator()(const SetProperties& m) { PackTable(p, m.changes); }
    void operator()(const SetRoomFlags& m) {
        PackBool(p, m.open);
        PackBool(p, m.visible);
    }
    void operator()(const RaiseEvent& m) {
        p.pack_uint8(m.code);
        PackContent(p, m.content);
    }
    void operator()(const TimeRequest& m) { p.pack_double(m.clientTime); }
    void operator()(const JoinOrCreateRoom& m) {
        PackTable(p, m.expected);
        PackOptions(p, m.options);
    }
    void operator()(const WatchPlayer& m) {
        PackText(p, m.playerId);
        PackText(p, m.key);
    }
    void operator()(const WatchRoom& m) { PackText(p, m.name); }
    void operator()(const Watching& m) {
        PackText(p, m.room);
        p.pack_int32(m.watchers);
    }
    void operator()(const WatchKey& m) { PackText(p, m.key); }

    void operator()(const Welcome& m) {
        PackText(p, m.userId);
        PackText(p, m.nickName);
        p.pack_double(m.serverTime);
        p.pack_double(m.timeScale);
        p.pack_int32(m.playersOnline);
    }
    void operator()(const Refused& m) {
        p.pack_uint8(static_cast<std::uint8_t>(m.reason));
        PackText(p, m.message);
    }
    void operator()(const LobbyJoined&) {}
    void operator()(const LobbyLeft&) {}
    void operator()(const RoomListUpdate& m) {
        p.pack_array(static_cast<std::uint32_t>(m.entries.size()));
        for (auto& e : m.entries) {
            p.pack_array(6);
            PackText(p, e.name);
            p.pack_int32(e.playerCount);
            p.pack_int32(e.maxPlayers);
            PackBool(p, e.open);
            PackBool(p, e.removed);
            PackTable(p, e.properties);
        }
    }
    void operator()(const Counts& m) {
        p.pack_int32(m.playersOnline);
        p.pack_int32(m.rooms);
    }
    void operator()(const JoinFailed& m) {
        p.pack_uint8(static_cast<std::uint8_t>(m.request));
        p.pack_uint8(static_cast<std::uint8_t>(m.error));
        PackText(p, m.message);
    }
    void operator()(const JoinedRoom& m) {
        auto& r = m.room;
        p.pack_array(10);
        PackText(p, r.name);
        p.pack_int32(r.actor);
        p.pack_int32(r.maxPlayers);
        PackBool(p, r.open);
        PackBool(p, r.visible);
        PackBool(p, r.publishUserId);
        PackTexts(p, r.lobbyKeys);
        PackTable(p, r.properties);
        p.pack_int32(r.master);
        p.pack_array(static_cast<std::uint32_t>(r.players.size()));
        for (auto& pl : r.players) PackPlayer(p, pl);
    }
    void operator()(const PlayerEntered& m) { PackPlayer(p, m.player); }
    void operator()(const PlayerLeft& m) { p.pack_int32(m.actor); }
    void operator()(const MasterChanged& m) { p.pack_int32(m.actor); }
    void operator()(const PropertiesChanged& m) {
        PackTable(p, m.changes);
        p.pack_int32(m.sender);
    }
    void operator()(const RoomFlagsChanged& m) {
        PackBool(p, m.open);
        PackBool(p, m.visible);
    }
    void operator()(const Event& m) {
        p.pack_uint8(m.code);
        PackContent(p, m.content);
        p.pack_int32(m.sender);
    }
    void operator()(const LeftRoom&) {}
    void operator()(const TimeReply& m) {
        p.pack_double(m.clientTime);
        p.pack_double(m.serverTime);
    }
    void operator()(const Rejected& m) {
        p.pack_uint8(static_cast<std::uint8_t>(m.request));
        p.pack_uint8(static_cast<std::uint8_t>(m.reason));
        PackText(p, m.message);
    }
    void operator()(const MatchSeats& m) {
        PackText(p, m.mode);
        p.pack_array(static_cast<std::uint32_t>(m.seats.size()));
        for (auto& seat : m.seats) {
            p.pack_array(3);
            PackText(p, seat.userId);
            PackText(p, seat.nickName);
            PackBool(p, seat.bot);
        }
        p.pack_int32(m.yourSeat);
        p.pack_double(m.turnSeconds);
        PackText(p, m.commitment);
    }
    void operator()(const MatchEnded& m) {
        PackInts(p, m.ranking);
        PackInts(p, m.points);
        PackText(p, m.seed);
    }
    void operator()(const SeatAway& m) {
        p.pack_int32(m.seat);
        p.pack_double(m.secondsLeft);
    }
    void operator()(const SeatBack& m) { p.pack_int32(m.seat); }
    void operator()(const MatchLog& m) {
        p.pack_array(static_cast<std::uint32_t>(m.events.size()));
        for (auto& e : m.events) {
            p.pack_array(2);
            p.pack_uint8(e.code);
            PackContent(p, e.content);
        }
    }
    void operator()(const Redirect& m) {
        PackText(p, m.host);
        p.pack_int32(m.port);
        PackText(p, m.room);
        p.pack_uint8(static_cast<std::uint8_t>(m.reason));
    }
    void operator()(const Rematch& m) { PackBool(p, m.accept); }
    void operator()(const RematchOffer& m) { PackInts(p, m.accepted); }
    void operator()(const RematchOff& m) {
        p.pack_uint8(static_cast<std::uint8_t>(m.reason));
        p.pack_int32(m.seat);
    }
};

// Field counts after the code, per message.
template <class T> constexpr std::uint32_t kFields = 0;
template <> constexpr std::uint32_t kFields<Hello> = 2;
template <> constexpr std::uint32_t kFields<JoinRandomRoom> = 2;
template <> constexpr std::uint32_t kFields<CreateRoom> = 2;
template <> constexpr std::uint32_t kFields<JoinRoom> = 1;
template <> constexpr std::uint32_t kFields<LeaveRoom> = 1;
template <> constexpr std::uint32_t kFields<SetProperties> = 1;
template <> constexpr std::uint32_t kFields<SetRoomFlags> = 2;
template <> constexpr std::uint32_t kFields<RaiseEvent> = 2;
template <> constexpr std::uint32_t kFields<TimeRequest> = 1;
template <> constexpr std::uint32_t kFields<JoinOrCreateRoom> = 2;
template <> constexpr std::uint32_t kFields<Welcome> = 5;
template <> constexpr std::uint32_t kFields<Refused> = 2;
template <> constexpr std::uint32_t kFields<RoomListUpdate> = 1;
template <> constexpr std::uint32_t kFields<Counts> = 2;
template <> constexpr std::uint32_t kFields<JoinFailed> = 3;
template <> constexpr std::uint32_t kFields<JoinedRoom> = 1;
template <> constexpr std::uint32_t kFields<PlayerEntered> = 1;
template <> constexpr std::uint32_t kFields<PlayerLeft> = 1;
template <> constexpr std::uint32_t kFields<MasterChanged> = 1;
template <> constexpr std::uint32_t kFields<PropertiesChanged> = 2;
template <> constexpr std::uint32_t kFields<RoomFlagsChanged> = 2;
template <> constexpr std::uint32_t kFields<Event> = 3;
template <> constexpr std::uint32_t kFields<TimeReply> = 2;
template <> constexpr std::uint32_t kFields<Rejected> = 3;
template <> constexpr std::uint32_t kFields<MatchSeats> = 5;
template <> constexpr std::uint32_t kFields<MatchEnded> = 3;
template <> constexpr std::uint32_t kFields<SeatAway> = 2;
template <> constexpr std::uint32_t kFields<SeatBack> = 1;
template <> constexpr std::uint32_t kFields<MatchLog> = 1;
template <> constexpr std::uint32_t kFields<WatchPlayer> = 2;
template <> constexpr std::uint32_t kFields<WatchRoom> = 1;
template <> constexpr std::uint32_t kFields<Watching> = 2;
template <> constexpr std::uint32_t kFields<WatchKey> = 1;
template <> constexpr std::uint32_t kFields<Redirect> = 4;
template <> constexpr std::uint32_t kFields<Rematch> = 1;
template <> constexpr std::uint32_t kFields<RematchOffer> = 1;
template <> constexpr std::uint32_t kFields<RematchOff> = 2;

template <class T> constexpr Code kCode = Code::Hello;
template <> constexpr Code kCode<JoinLobby> = Code::JoinLobby;
template <> constexpr Code kCode<LeaveLobby> = Code::LeaveLobby;
template <> constexpr Code kCode<JoinRandomRoom> = Code::JoinRandomRoom;
template <> constexpr Code kCode<CreateRoom> = Code::CreateRoom;
template <> constexpr Code kCode<JoinRoom> = Code::JoinRoom;
template <> constexpr Code kCode<LeaveRoom> = Code::LeaveRoom;
template <> constexpr Code kCode<SetProperties> = Code::SetProperties;
template <> constexpr Code kCode<SetRoomFlags> = Code::SetRoomFlags;
template <> constexpr Code kCode<RaiseEvent> = Code::RaiseEvent;
template <> constexpr Code kCode<TimeRequest> = Code::TimeRequest;
template <> constexpr Code kCode<JoinOrCreateRoom> = Code::JoinOrCreateRoom;
template <> constexpr Code kCode<Welcome> = Code::Welcome;
template <> constexpr Code kCode<Refused> = Code::Refused;
template <> constexpr Code kCode<LobbyJoined> = Code::LobbyJoined;
template <> constexpr Code kCode<LobbyLeft> = Code::LobbyLeft;
template <> constexpr Code kCode<RoomListUpdate> = Code::RoomListUpdate;
template <> constexpr Code kCode<Counts> = Code::Counts;
template <> constexpr Code kCode<JoinFailed> = Code::JoinFailed;
template <> constexpr Code kCode<JoinedRoom> = Code::JoinedRoom;
template <> constexpr Code kCode<PlayerEntered> = Code::PlayerEntered;
template <> constexpr Code kCode<PlayerLeft> = Code::PlayerLeft;
template <> constexpr Code kCode<MasterChanged> = Code::MasterChanged;
template <> constexpr Code kCode<PropertiesChanged> = Code::PropertiesChanged;
template <> constexpr Code kCode<RoomFlagsChanged> = Code::RoomFlagsChanged;
template <> constexpr Code kCode<Event> = Code::Event;
template <> constexpr Code kCode<LeftRoom> = Code::LeftRoom;
template <> constexpr Code kCode<TimeReply> = Code::TimeReply;
template <> constexpr Code kCode<Rejected> = Code::Rejected;
template <> constexpr Code kCode<MatchSeats> = Code::MatchSeats;
template <> constexpr Code kCode<MatchEnded> = Code::MatchEnded;
template <> constexpr Code kCode<SeatAway> = Code::SeatAway;
template <> constexpr Code kCode<SeatBack> = Code::SeatBack;
template <> constexpr Code kCode<MatchLog> = Code::MatchLog;
template <> constexpr Code kCode<WatchPlayer> = Code::WatchPlayer;
template <> constexpr Code kCode<WatchRoom> = Code::WatchRoom;
template <> constexpr Code kCode<Watching> = Code::Watching;
template <> constexpr Code kCode<WatchKey> = Code::WatchKey;
template <> constexpr Code kCode<Redirect> = Code::Redirect;
template <> constexpr Code kCode<Rematch> = Code::Rematch;
template <> constexpr Code kCode<RematchOffer> = Code::RematchOffer;
template <> constexpr Code kCode<RematchOff> = Code::RematchOff;

template <class Variant>
Bytes EncodeAny(const Variant& message) {
    // The message is packed into a growing buffer in one pass: array header, code, fields.
    msgpack::sbuffer buffer;
    Packer p(buffer);
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            // Counts the code too: Hello has two fields, so its header announces three elements.
            p.pack_array(1 + kFields<T>);
            p.pack_uint8(static_cast<std::uint8_t>(kCode<T>));
            FieldPacker{p}(m);
        },
        message);
    auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
    // The bytes are copied out because the buffer frees its memory when this function ends.
    return Bytes(data, data + buffer.size());
}

// ---- Decoding -------------------------------------------------------------

using msgpack::object;
namespace type = msgpack::type;

// A failed read: the frame is malformed. Carried as a plain flag so the
// decoder has no exception path of its own.
struct Reader {
    // Goes from true to false and not back. A failed read returns an empty or zero value and
    // reading may go on, so nothing read counts until ok has been checked at the end.
    bool ok = true;

    // The assignment yields false, which lets Bool return the failure directly.
    bool Fail() { return ok = false; }

    std::int64_t Int(const object& o, std::int64_t lo, std::int64_t hi) {
        std::int64_t v = 0;
        if (o.type == type::POSITIVE_INTEGER) {
            if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Fail(), 0;
            v = static_cast<std::int64_t>(o.via.u64);
        } else if (o.type == type::NEGATIVE_INTEGER) {
            v = o.via.i64;
        } else {
            return Fail(), 0;
        }
        if (v < lo || v > hi) return Fail(), 0;
        return v;
    }
    std::int32_t Int32(const object& o, std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
                       std::int32_t hi = std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(Int(o, lo, hi));
    }
    double Float(const object& o) {
        if (o.type == type::FLOAT64 || o.type == type::FLOAT32) return o.via.f64;
        return Fail(), 0.0;
    }
    bool Bool(const object& o) {
        if (o.type != type::BOOLEAN) return Fail();
        return o.via.boolean;
    }
    std::string Text(const object& o, std::size_t maxBytes, std::size_t minBytes = 0) {
        if (o.type != type::STR || o.via.str.size > maxBytes || o.via.str.size < minBytes) return Fail(), std::string();
        std::string s(o.via.str.ptr, o.via.str.size);
        if (!IsUtf8(s)) return Fail(), std::string();
        return s;
    }
    Value ReadValue(const object& o) {
        switch (o.type) {
            case type::POSITIVE_INTEGER:
            case type::NEGATIVE_INTEGER: return Int32(o);
            case type::FLOAT32:
            case type::FLOAT64: return o.via.f64;
            case type::STR: return Text(o, kMaxTextBytes);
            default: Fail(); return std::int32_t{0};
        }
    }
    Table ReadTable(const object& o) {
        Table t;
        if (o.type != type::MAP || o.via.map.size > kMaxTableEntries) return Fail(), t;
        for (std::uint32_t i = 0; i < o.via.map.size && ok; ++i) {
            auto& kv = o.via.map.ptr[i];
            std::string key = Text(kv.key, kMaxKeyBytes, 1);
            Value v = ReadValue(kv.val);
            // A key twice is not a table any device would send.
            if (ok && !t.emplace(std::move(key), std::move(v)).second) Fail();
        }
        return t;
    }
    std::optional<Table> Content(const object& o) {
        if (o.type == type::NIL) return std::nullopt;
        return ReadTable(o);
    }
    // An array of exactly n elements (or at most n when exact is false).
    const object* Array(const object& o, std::uint32_t n, bool exact = true) {
        if (o.type != type::ARRAY || (exact ? o.via.array.size != n : o.via.array.size > n)) return Fail(), nullptr;
        return o.via.array.ptr;
    }
    std::vector<std::string> Texts(const object& o, std::size_t maxCount, std::size_t maxBytes) {
        std::vector<std::string> out;
        const object* a = Array(o, static_cast<std::uint32_t>(maxCount), false);
        if (!a) return out;
        for (std::uint32_t i = 0; i < o.via.array.size && ok; ++i) out.push_back(Text(a[i], maxBytes, 1));
        return out;
    }
    std::vector<std::int32_t> Ints(const object& o, std::size_t maxCount, std::int32_t lo, std::int32_t hi) {
        std::vector<std::int32_t> out;
        const object* a = Array(o, static_cast<std::uint32_t>(maxCount), false);
        if (!a) return out;
        for (std::uint32_t i = 0; i < o.via.array.size && ok; ++i) out.push_back(Int32(a[i], lo, hi));
        return out;
    }
    PlayerInfo Player(const object& o) {
        PlayerInfo pl;
        const object* a = Array(o, 3);
        if (!a) return pl;
        pl.actor = Int32(a[0], 1);
        pl.userId = Text(a[1], kMaxIdBytes);
        pl.nickName = Text(a[2], kMaxIdBytes);
        return pl;
    }
    RoomOptions Options(const object& o) {
        RoomOptions out;
        const object* a = Array(o, 6);
        if (!a) return out;
        out.maxPlayers = Int32(a[0]);
        out.properties = ReadTable(a[1]);
        out.lobbyKeys = Texts(a[2], kMaxLobbyKeys, kMaxKeyBytes);
        out.publishUserId = Bool(a[3]);
        out.open = Bool(a[4]);
        out.visible = Bool(a[5]);
        return out;
    }
};

// Reads the fields f[0..] of a message of type T.
struct FieldReader {
    Reader& r;
    // Points just past the message code, so f[0] is the first field. The overloads may index it
    // without checks because ReadAlternative has already compared the frame's size with
    // kFields<T>.
    const object* f;

    void operator()(Hello& m) {
        m.protocol = r.Int32(f[0]);
        m.token = r.Text(f[1], kMaxTokenBytes);
    }
    void operator()(JoinLobby&) {}
    void operator()(LeaveLobby&) {}
    void operator()(JoinRandomRoom& m) {
        m.expected = r.ReadTable(f[0]);
        m.maxPlayers = r.Int32(f[1], 0, kMaxPlayersPerRoom);
    }
    void operator()(CreateRoom& m) {
        m.name = r.Text(f[0], kMaxRoomNameBytes);
        m.options = r.Options(f[1]);
    }
    void operator()(JoinRoom& m) { m.name = r.Text(f[0], kMaxRoomNameBytes, 1); }
    void operator()(LeaveRoom& m) { m.becomeInactive = r.Bool(f[0]); }
    void operator()(SetProperties& m) { m.changes = r.ReadTable(f[0]); }
    void operator()(SetRoomFlags& m) {
        m.open = r.Bool(f[0]);
        m.visible = r.Bool(f[1]);
    }
    void operator()(RaiseEvent& m) {
        m.code = static_cast<std::uint8_t>(r.Int(f[0], 0, 255));
        m.content = r.Content(f[1]);
    }
    void operator()(TimeRequest& m) { m.clientTime = r.Float(f[0]); }
    void operator()(JoinOrCreateRoom& m) {
        m.expected = r.ReadTable(f[0]);
        m.options = r.Options(f[1]);
    }
    void operator()(WatchPlayer& m) {
        m.playerId = r.Text(f[0], kMaxIdBytes, 1);
        m.key = r.Text(f[1], kWatchKeyBytes);
    }
    void operator()(WatchRoom& m) { m.name = r.Text(f[0], kMaxRoomNameBytes, 1); }
    void operator()(Watching& m) {
        m.room = r.Text(f[0], kMaxRoomNameBytes, 1);
        m.watchers = r.Int32(f[1], 1, static_cast<std::int32_t>(kMaxWatchersPerRoom));
    }
    void operator()(WatchKey& m) { m.key = r.Text(f[0], kWatchKeyBytes, 1); }

    void operator()(Welcome& m) {
        m.userId = r.Text(f[0], kMaxIdBytes);
        m.nickName = r.Text(f[1], kMaxIdBytes);
        m.serverTime = r.Float(f[2]);
        m.timeScale = r.Float(f[3]);
        m.playersOnline = r.Int32(f[4], 0);
    }
    void operator()(Refused& m) {
        m.reason = static_cast<Reason>(r.Int(f[0], 0, 255));
        m.message = r.Text(f[1], kMaxMessageBytes);
    }
    void operator()(LobbyJoined&) {}
    void operator()(LobbyLeft&) {}
    void operator()(RoomListUpdate& m) {
        const object* list = r.Array(f[0], kMaxRoomListChunk, false);
        if (!list) return;
        for (std::uint32_t i = 0; i < f[0].via.array.size && r.ok; ++i) {
            const object* o = r.Array(list[i], 6);
            if (!o) return;
            RoomEntry e;
            e.name = r.Text(o[0], kMaxRoomNameBytes, 1);
            e.playerCount = r.Int32(o[1], 0, kMaxPlayersPerRoom);
            e.maxPlayers = r.Int32(o[2], 0, kMaxPlayersPerRoom);
            e.open = r.Bool(o[3]);
            e.removed = r.Bool(o[4]);
            e.properties = r.ReadTable(o[5]);
            m.entries.push_back(std::move(e));
        }
    }
    void operator()(Counts& m) {
        m.playersOnline = r.Int32(f[0], 0);
        m.rooms = r.Int32(f[1], 0);
    }
    void operator()(JoinFailed& m) {
        m.request = static_cast<Code>(r.Int(f[0], 0, 255));
        m.error = static_cast<JoinError>(r.Int(f[1], 0, 255));
        m.message = r.Text(f[2], kMaxMessageBytes);
    }
    void operator()(JoinedRoom& m) {
        const object* o = r.Array(f[0], 10);
        if (!o) return;
        auto& s = m.room;
        s.name = r.Text(o[0], kMaxRoomNameBytes, 1);
        s.actor = r.Int32(o[1], 0);  // 0: a watcher's, who has none
        s.maxPlayers = r.Int32(o[2], 0, kMaxPlayersPerRoom);
        s.open = r.Bool(o[3]);
        s.visible = r.Bool(o[4]);
        s.publishUserId = r.Bool(o[5]);
        s.lobbyKeys = r.Texts(o[6], kMaxLobbyKeys, kMaxKeyBytes);
        s.properties = r.ReadTable(o[7]);
        s.master = r.Int32(o[8], 0);
        const object* players = r.Array(o[9], kMaxPlayersPerRoom, false);
        if (!players) return;
        for (std::uint32_t i = 0; i < o[9].via.array.size && r.ok; ++i) s.players.push_back(r.Player(players[i]));
    }
    void operator()(PlayerEntered& m) { m.player = r.Player(f[0]); }
    void operator()(PlayerLeft& m) { m.actor = r.Int32(f[0], 1); }
    void operator()(MasterChanged& m) { m.actor = r.Int32(f[0], 1); }
    void operator()(PropertiesChanged& m) {
        m.changes = r.ReadTable(f[0]);
        m.sender = r.Int32(f[1], 0);
    }
    void operator()(RoomFlagsChanged& m) {
        m.open = r.Bool(f[0]);
        m.visible = r.Bool(f[1]);
    }
    void operator()(Event& m) {
        m.code = static_cast<std::uint8_t>(r.Int(f[0], 0, 255));
        m.content = r.Content(f[1]);
        m.sender = r.Int32(f[2], 0);
    }
    void operator()(LeftRoom&) {}
    void operator()(TimeReply& m) {
        m.clientTime = r.Float(f[0]);
        m.serverTime = r.Float(f[1]);
    }
    void operator()(Rejected& m) {
        m.request = static_cast<Code>(r.Int(f[0], 0, 255));
        m.reason = static_cast<Reason>(r.Int(f[1], 0, 255));
        m.message = r.Text(f[2], kMaxMessageBytes);
    }
    void operator()(MatchSeats& m) {
        m.mode = r.Text(f[0], kMaxModeBytes);
        const object* seats = r.Array(f[1], kMaxMatchSeats, false);
        // An empty list has no elements to point at: count, not the pointer.
        for (std::uint32_t i = 0; r.ok && i < f[1].via.array.size; ++i) {
            const object* o = r.Array(seats[i], 3);
            if (!o) return;
            MatchSeat seat;
            seat.userId = r.Text(o[0], kMaxIdBytes, 1);
            seat.nickName = r.Text(o[1], kMaxIdBytes);
            seat.bot = r.Bool(o[2]);
            m.seats.push_back(std::move(seat));
        }
        m.yourSeat = r.Int32(f[2], -1, static_cast<std::int32_t>(kMaxMatchSeats) - 1);
        m.turnSeconds = r.Float(f[3]);
        m.commitment = r.Text(f[4], kSeedHexBytes);
    }
    void operator()(MatchEnded& m) {
        constexpr auto kLast = static_cast<std::int32_t>(kMaxMatchSeats) - 1;
        m.ranking = r.Ints(f[0], kMaxMatchSeats, 0, kLast);
        m.points = r.Ints(f[1], kMaxMatchSeats, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
        m.seed = r.Text(f[2], kSeedHexBytes);
    }
    void operator()(SeatAway& m) {
        m.seat = r.Int32(f[0], 0, static_cast<std::int32_t>(kMaxMatchSeats) - 1);
        m.secondsLeft = r.Float(f[1]);
    }
    void operator()(SeatBack& m) { m.seat = r.Int32(f[0], 0, static_cast<std::int32_t>(kMaxMatchSeats) - 1); }
    void operator()(MatchLog& m) {
        const object* list = r.Array(f[0], kMaxMatchLogChunk, false);
        for (std::uint32_t i = 0; r.ok && i < f[0].via.array.size; ++i) {
            const object* o = r.Array(list[i], 2);
            if (!o) return;
            LoggedEvent e;
            e.code = static_cast<std::uint8_t>(r.Int(o[0], 0, 255));
            e.content = r.Content(o[1]);
            m.events.push_back(std::move(e));
        }
    }
    void operator()(Redirect& m) {
        m.host = r.Text(f[0], kMaxHostBytes, 1);
        m.port = r.Int32(f[1], 1, 65535);
        m.room = r.Text(f[2], kMaxRoomNameBytes);
        m.reason = static_cast<Reason>(r.Int(f[3], 0, 255));
    }
    void operator()(Rematch& m) { m.accept = r.Bool(f[0]); }
    void operator()(RematchOffer& m) {
        m.accepted = r.Ints(f[0], kMaxMatchSeats, 0, static_cast<std::int32_t>(kMaxMatchSeats) - 1);
    }
    void operator()(RematchOff& m) {
        m.reason = static_cast<Reason>(r.Int(f[0], 0, 255));
        m.seat = r.Int32(f[1], -1, static_cast<std::int32_t>(kMaxMatchSeats) - 1);
    }
};

// Finds the alternative of Variant whose code is `code` and reads it.
template <class Variant, std::size_t I = 0>
std::optional<Variant> ReadAlternative(Code code, const object& frame, DecodeError& why) {
    // The end of the recursion: no alternative had this code. A relay's code in a frame read as a
    // client's ends here, so each side accepts only what the other may send.
    if constexpr (I == std::variant_size_v<Variant>) {
        why = DecodeError::NotAMessage;
        return std::nullopt;
    } else {
        using T = std::variant_alternative_t<I, Variant>;
        // Tries the alternatives one after the other, each step a separate instantiation for the
        // next index.
        if (code != kCode<T>) return ReadAlternative<Variant, I + 1>(code, frame, why);
        // The length must match exactly. Counts has two fields, so its frame has three elements;
        // one with four is refused, and adding a field therefore breaks readers that do not know
        // it.
        if (frame.via.array.size != 1 + kFields<T>) {
            why = DecodeError::BadField;
            return std::nullopt;
        }
        T message{};
        Reader r;
        FieldReader{r, frame.via.array.ptr + 1}(message);
        // Checked once after all fields are read, as the overloads do not report failures
        // themselves.
        if (!r.ok) {
            why = DecodeError::BadField;
            return std::nullopt;
        }
        return Variant{std::move(message)};
    }
}

template <class Variant>
std::optional<Variant> DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t maxBytes, std::size_t maxArray,
                                   DecodeError* whyOut) {
    DecodeError why = DecodeError::None;
    std::optional<Variant> out;
    // The size is tested before any parsing, so an oversized frame costs nothing but this
    // comparison.
    if (bytes.size() > maxBytes) {
        why = DecodeError::TooLarge;
    } else if (bytes.empty()) {
        why = DecodeError::NotMessagePack;
    } else {
        // Every container and text is bounded before msgpack allocates for
        // it; its defaults would take four billion of each.
        const msgpack::unpack_limit limit(maxArray, kMaxTableEntries, std::max(kMaxTokenBytes, kMaxTextBytes),
                                          /*bin*/ 0, /*ext*/ 0, kMaxDepth);
        try {
            // unpack moves offset to the end of the first value; comparing it with the size below
            // finds bytes left over behind it.
            std::size_t offset = 0;
            // The handle owns the memory that frame and its pointers refer to. The readers copy
            // texts and tables into the message, so the result can outlive it.
            msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                                            offset, nullptr, nullptr, limit);
            const object& frame = handle.get();
            if (offset != bytes.size()) {
                why = DecodeError::NotMessagePack;  // something after the message
            } else if (frame.type != type::ARRAY || frame.via.array.size == 0 ||
                       frame.via.array.ptr[0].type != type::POSITIVE_INTEGER || frame.via.array.ptr[0].via.u64 > 255) {
                why = DecodeError::NotAMessage;
            } else {
                // The tests above run in this order for a reason: the array must be known to have
                // an element before its first one is looked at, and the code must fit a byte
                // before it is cast.
                out = ReadAlternative<Variant>(static_cast<Code>(frame.via.array.ptr[0].via.u64), frame, why);
            }
        } catch (const std::exception&) {
            // msgpack reports truncated input, bad bytes and passed limits by throwing.
            why = DecodeError::NotMessagePack;
        }
    }
    // The outcome is taken from out, so a caller's variable is overwritten on success too; a null
    // pointer means the caller does not ask for the reason.
    if (whyOut) *whyOut = out ? DecodeError::None : why;
    return out;
}

}  // namespace

// Encoding neither fails on limits nor checks texts. Where that matters, as in
// RoomConnection::Send, the result is passed through the decoder first.
Bytes Encode(const ClientMessage& message) { return EncodeAny(message); }
Bytes Encode(const RelayMessage& message) { return EncodeAny(message); }

std::optional<ClientMessage> DecodeClientFrame(std::span<const std::uint8_t> bytes, DecodeError* why) {
    // The array limit applies at every depth, so kMaxFields has to leave room for the longest
    // nested list as well, such as the lobby keys of CreateRoom.
    return DecodeFrame<ClientMessage>(bytes, kMaxClientFrameBytes, kMaxFields, why);
}

std::optional<RelayMessage> DecodeRelayFrame(std::span<const std::uint8_t> bytes, DecodeError* why) {
    return DecodeFrame<RelayMessage>(bytes, kMaxRelayFrameBytes, std::max(kMaxRoomListChunk, kMaxMatchLogChunk), why);
}

Code CodeOf(const ClientMessage& message) {
    // Only the type of the held message matters; its fields are not looked at.
    return std::visit([](const auto& m) { return kCode<std::decay_t<decltype(m)>>; }, message);
}
Code CodeOf(const RelayMessage& message) {
    return std::visit([](const auto& m) { return kCode<std::decay_t<decltype(m)>>; }, message);
}

std::uint8_t ChannelOf(Code code) {
    // The two time messages get a channel of their own, so they do not queue behind reliable
    // messages being sent again, which would distort the measured round trip. Every other code
    // goes to the reliable channel.
    return code == Code::TimeRequest || code == Code::TimeReply ? kClockChannel : kReliableChannel;
}
// Derived from the channel, so the two answers cannot drift apart when a code moves.
bool IsReliable(Code code) { return ChannelOf(code) == kReliableChannel; }

bool IsUtf8(std::string_view s) { return text::IsUtf8(s); }

const char* ReasonText(Reason reason) {
    switch (reason) {
        case Reason::None: return "Disconnected.";
        case Reason::BadToken: return "Your sign-in was not accepted. Please sign in again.";
        case Reason::TokenCheckUnavailable: return "Your sign-in could not be checked right now. Please try again later.";
        case Reason::TicketExpired: return "Your sign-in ticket ran out. Please try again.";
        case Reason::ProtocolMismatch: return "This version of the game cannot play online with this server. Please update.";
        case Reason::HelloMissing: return "The connection was not completed in time.";
        case Reason::Malformed: return "The game sent messages the server could not read.";
        case Reason::TooLarge: return "The game sent a message that was too large.";
        case Reason::Flood: return "The game sent too many messages.";
        case Reason::SignedInElsewhere: return "You signed in on another device.";
        case Reason::Busy: return "The server is busy. Please try again in a moment.";
        case Reason::ShuttingDown: return "The server is shutting down.";
        case Reason::WrongState: return "That is not possible right now.";
        case Reason::LimitExceeded: return "That is more than the server allows.";
        case Reason::NotYourTurn: return "It is not your turn.";
        case Reason::NotYourSeat: return "That is not your seat.";
        case Reason::IllegalMove: return "That move is not allowed.";
        case Reason::RefereeOnly: return "Only the server decides that.";
        case Reason::WatcherOnly: return "You are watching this match: only its players play.";
        case Reason::TooManyWatchers: return "This match already has as many watchers as it can take.";
        case Reason::RoomElsewhere: return "The room is on another server.";
        case Reason::Draining: return "This server is closing; another one takes you.";
        case Reason::RematchDeclined: return "A player does not want a rematch.";
        case Reason::RematchLeft: return "A player left: no rematch.";
    }
    return "Disconnected.";
}

// Works like ReasonText, for requests to find, make or join a room.
const char* JoinErrorText(JoinError error) {
    switch (error) {
        case JoinError::NoMatchFound: return "No open room matches.";
        case JoinError::RoomFull: return "The room is full.";
        case JoinError::RoomClosed: return "The room is closed.";
        case JoinError::NoSuchRoom: return "There is no room with that code.";
        case JoinError::NameTaken: return "A room with that code already exists.";
        case JoinError::TooManyRooms: return "Too many rooms were created; please wait a moment.";
        case JoinError::BadOptions: return "The room's settings are not valid.";
        case JoinError::AlreadyInRoom: return "You are already in a room.";
    }
    // Covers error bytes without a name here, since JoinFailed takes any value from 0 to 255.
    return "The room could not be joined.";
}

// Short phrases that complete a log line, as RoomConnection uses them, and not sentences for the
// player.
const char* DecodeErrorText(DecodeError error) {
    switch (error) {
        case DecodeError::None: return "none";
        case DecodeError::TooLarge: return "frame too large";
        case DecodeError::NotMessagePack: return "not one MessagePack value within the limits";
        case DecodeError::NotAMessage: return "not a message of this sender";
        case DecodeError::BadField: return "a field missing, extra, of the wrong kind or out of range";
    }
    return "unknown";
}

}  // namespace engine::room::wire
