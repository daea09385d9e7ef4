#include "platform/room/wire/Codec.h"
#include "platform/room/wire/CodecTables.h"

#include <msgpack.hpp>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "platform/room/wire/Limits.h"
#include "platform/text/Utf8.h"

// MessagePack frames into messages, every field checked against its limits.
namespace engine::room::wire {

using detail::kCode;
using detail::kFields;

namespace {

using msgpack::object;
namespace type = msgpack::type;

// A failed read: the frame is malformed. Carried as a plain flag so the
// decoder has no exception path of its own.
struct Reader {
    bool ok = true;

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
    if constexpr (I == std::variant_size_v<Variant>) {
        why = DecodeError::NotAMessage;
        return std::nullopt;
    } else {
        using T = std::variant_alternative_t<I, Variant>;
        if (code != kCode<T>) return ReadAlternative<Variant, I + 1>(code, frame, why);
        if (frame.via.array.size != 1 + kFields<T>) {
            why = DecodeError::BadField;
            return std::nullopt;
        }
        T message{};
        Reader r;
        FieldReader{r, frame.via.array.ptr + 1}(message);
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
            std::size_t offset = 0;
            msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                                            offset, nullptr, nullptr, limit);
            const object& frame = handle.get();
            if (offset != bytes.size()) {
                why = DecodeError::NotMessagePack;  // something after the message
            } else if (frame.type != type::ARRAY || frame.via.array.size == 0 ||
                       frame.via.array.ptr[0].type != type::POSITIVE_INTEGER || frame.via.array.ptr[0].via.u64 > 255) {
                why = DecodeError::NotAMessage;
            } else {
                out = ReadAlternative<Variant>(static_cast<Code>(frame.via.array.ptr[0].via.u64), frame, why);
            }
        } catch (const std::exception&) {
            // msgpack reports truncated input, bad bytes and passed limits by throwing.
            why = DecodeError::NotMessagePack;
        }
    }
    if (whyOut) *whyOut = out ? DecodeError::None : why;
    return out;
}

}  // namespace

std::optional<ClientMessage> DecodeClientFrame(std::span<const std::uint8_t> bytes, DecodeError* why) {
    return DecodeFrame<ClientMessage>(bytes, kMaxClientFrameBytes, kMaxFields, why);
}

std::optional<RelayMessage> DecodeRelayFrame(std::span<const std::uint8_t> bytes, DecodeError* why) {
    return DecodeFrame<RelayMessage>(bytes, kMaxRelayFrameBytes, std::max(kMaxRoomListChunk, kMaxMatchLogChunk), why);
}

}  // namespace engine::room::wire
