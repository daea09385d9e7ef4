#include "platform/room/wire/Codec.h"
#include "platform/room/wire/CodecTables.h"

#include <msgpack.hpp>

#include <cstring>
#include <type_traits>

// Messages into MessagePack frames.
namespace engine::room::wire {

using detail::kCode;
using detail::kFields;

namespace {

// msgpack-cxx's own pack_double writes a whole double (10.0) as an integer,
// so 10.0 would arrive as 10: this packer writes every double as float64.
struct Packer : msgpack::packer<msgpack::sbuffer> {
    explicit Packer(msgpack::sbuffer& buffer) : msgpack::packer<msgpack::sbuffer>(buffer), out(buffer) {}
    void pack_double(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char b[9];
        b[0] = static_cast<char>(0xcb);
        for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
        out.write(b, sizeof b);
    }
    msgpack::sbuffer& out;
};

void PackText(Packer& p, const std::string& s) {
    p.pack_str(static_cast<std::uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

void PackValue(Packer& p, const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) p.pack_int32(*i);
    else if (auto* s = std::get_if<std::string>(&v)) PackText(p, *s);
    else p.pack_double( std::get<double>(v));  // always float64, even 10.0
}

void PackTable(Packer& p, const Table& t) {
    p.pack_map(static_cast<std::uint32_t>(t.size()));
    for (auto& [k, v] : t) {
        PackText(p, k);
        PackValue(p, v);
    }
}

void PackContent(Packer& p, const std::optional<Table>& t) {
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

template <class Variant>
Bytes EncodeAny(const Variant& message) {
    msgpack::sbuffer buffer;
    Packer p(buffer);
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            p.pack_array(1 + kFields<T>);
            p.pack_uint8(static_cast<std::uint8_t>(kCode<T>));
            FieldPacker{p}(m);
        },
        message);
    auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return Bytes(data, data + buffer.size());
}

}  // namespace

Bytes Encode(const ClientMessage& message) { return EncodeAny(message); }
Bytes Encode(const RelayMessage& message) { return EncodeAny(message); }

}  // namespace engine::room::wire
