#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <climits>
#include <random>

#include "platform/room/wire/Codec.h"
#include "platform/room/wire/Limits.h"

using namespace engine::room;
using namespace engine::room::wire;

namespace {

// Hands `fill` a packer over a fresh buffer and copies out what it wrote. The copy is needed
// because the buffer frees its memory on return. Nothing checks that `fill` wrote a complete
// object, so it can also produce bad frames.
Bytes Pack(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& fill) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> p(buffer);
    fill(p);
    auto* d = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return Bytes(d, d + buffer.size());
}

// Writes the length header, then the raw bytes. The content isn't checked, which is what lets the
// UTF-8 cases below put invalid text on the wire.
void PackStr(msgpack::packer<msgpack::sbuffer>& p, const std::string& s) {
    p.pack_str(static_cast<std::uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

// A RaiseEvent frame whose content map holds one key/value written by `value`.
Bytes EventWith(const std::string& key, const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& value) {
    // The frame is [10, 24, {key: value}]. The map header promises one pair, so `value` must write
    // exactly one object; none would leave the frame short and two would leave bytes over.
    return Pack([&](auto& p) {
        p.pack_array(3);
        p.pack_uint8(10);
        p.pack_uint8(24);
        p.pack_map(1);
        PackStr(p, key);
        value(p);
    });
}

// Holds the three value kinds with their edges: both ends of int32, a negative fraction, text
// outside ASCII and empty text. "int", "text" and "float" all spell ten, so a codec that converts
// between kinds would be caught.
const Table kAllKinds = {
    {"int", std::int32_t{10}},  {"text", std::string("10")},     {"float", 10.0},
    {"min", INT32_MIN},          {"max", INT32_MAX},              {"neg", -1.5},
    {"utf8", std::string("Zoë ♞")}, {"empty", std::string()},
};

}  // namespace

TEST(WireCodec, EveryClientMessageRoundTrips) {
    RoomOptions options{4, kAllKinds, {"SelectedMode", "NumberOfPlayers"}, true, false, true};
    std::vector<ClientMessage> cases = {
        Hello{kProtocolVersion, "tok-en"},
        JoinLobby{},
        LeaveLobby{},
        JoinRandomRoom{{{"BetAmount", std::string("10")}}, 0},
        CreateRoom{"012345", options},
        CreateRoom{"", RoomOptions{}},
        JoinRoom{"012345"},
        LeaveRoom{true},
        SetProperties{{{"StartTime", 1234.5}}},
        SetRoomFlags{false, true},
        RaiseEvent{23, Table{{"PlayerIndex", 1}, {"ClickedPawn", 3}, {"MoveValue", 6}}},
        RaiseEvent{19, std::nullopt},
        RaiseEvent{255, Table{}},
        TimeRequest{42.25},
        JoinOrCreateRoom{{{"BetAmount", std::string("10")}}, options},
        WatchPlayer{"p123456789", std::string(kWatchKeyBytes, 'f')},
        WatchPlayer{"p123456789", ""},
        WatchRoom{"012345"},
        Rematch{true},
        Rematch{false},
    };
    for (auto& message : cases) {
        auto bytes = Encode(message);
        auto back = DecodeClientFrame(bytes);
        ASSERT_TRUE(back) << "code " << int(CodeOf(message));
        EXPECT_EQ(*back, message) << "code " << int(CodeOf(message));
    }
}

TEST(WireCodec, EveryRelayMessageRoundTrips) {
    RoomState room{"#7", 2, 4, true, false, true, {"SelectedMode"}, kAllKinds, 1,
                   {{1, "p123456789", "Ann"}, {2, "", "Zoë"}}};
    std::vector<RelayMessage> cases = {
        Welcome{"p123456789", "Ann", 12.5, 20, 3},
        Refused{Reason::BadToken, ReasonText(Reason::BadToken)},
        LobbyJoined{},
        LobbyLeft{},
        RoomListUpdate{{{"012345", 1, 2, true, false, {{"betAmount", 100}}}, {"#3", 0, 4, false, true, {}}}},
        Counts{20000, 5000},
        JoinFailed{Code::JoinRoom, JoinError::RoomFull, JoinErrorText(JoinError::RoomFull)},
        JoinedRoom{room},
        PlayerEntered{{3, "p987654321", "Bob"}},
        PlayerLeft{3},
        MasterChanged{2},
        PropertiesChanged{{{"StartTime", 99.0}}, 1},
        RoomFlagsChanged{false, false},
        Event{24, Table{{"DiceValue", 6}, {"PlayerIndex", 0}}, 2},
        Event{19, std::nullopt, 1},
        LeftRoom{},
        TimeReply{1.5, 1000.25},
        Rejected{Code::SetProperties, Reason::LimitExceeded, "too many properties"},
        Rejected{Code::RaiseEvent, Reason::NotYourTurn, ReasonText(Reason::NotYourTurn)},
        MatchSeats{"Classic", {{"_Bot1", "Robo", true}, {"p123456789", "Zoë", false}}, 1, 15.0, std::string(64, 'a')},
        MatchSeats{"Terminate", {}, -1, 15.0, ""},
        MatchEnded{{1, 0}, {56, -3}, std::string(64, '0')},
        SeatAway{3, 59.5},
        SeatBack{0},
        MatchLog{{{22, Table{{"turn", std::string("p123456789")}}},
                  {24, Table{{"DiceValue", 6}, {"PlayerIndex", 0}}},
                  {41, Table{{"PlayerIndex", 1}}},
                  {19, std::nullopt}}},
        MatchLog{},
        Watching{"012345", 16},
        WatchKey{std::string(kWatchKeyBytes, '0')},
        JoinedRoom{RoomState{"012345", 0, 2, false, false, true, {}, {}, 1, {{1, "p1", "Ann"}}}},  // a watcher's
        Redirect{"10.0.0.7", 7640, "#b.12", Reason::RoomElsewhere},
        Redirect{"relay-2.example", 65535, "", Reason::Draining},
        RematchOffer{{2, 0}},
        RematchOff{Reason::RematchLeft, 3},
        RematchOff{Reason::Busy, -1},
    };
    for (auto& message : cases) {
        auto bytes = Encode(message);
        auto back = DecodeRelayFrame(bytes);
        ASSERT_TRUE(back) << "code " << int(CodeOf(message));
        EXPECT_EQ(*back, message) << "code " << int(CodeOf(message));
    }
}

// 10, "10" and 10.0 are three values: each keeps its kind through the wire,
// and a float stays a float64 on the wire even when it is whole.
TEST(WireCodec, TheThreeValueKindsStayDistinct) {
    auto back = DecodeRelayFrame(Encode(RelayMessage{Event{20, kAllKinds, 1}}));
    ASSERT_TRUE(back);
    // Two steps rely on the decode being right: std::get throws if another message type came back,
    // and the content is an optional that must hold a table.
    const Table& t = *std::get<Event>(*back).content;
    EXPECT_EQ(GetInt(t, "int"), 10);
    // Asking for the wrong kind gives nothing instead of a converted value, so 10 is not readable
    // as "10".
    EXPECT_EQ(GetText(t, "int"), std::nullopt);
    EXPECT_EQ(GetText(t, "text"), "10");
    EXPECT_EQ(GetInt(t, "text"), std::nullopt);
    EXPECT_EQ(GetFloat(t, "float"), 10.0);
    EXPECT_EQ(GetInt(t, "float"), std::nullopt);
    // Equality takes the kind into account too, although 10 and 10.0 are the same number.
    EXPECT_NE(t.at("int"), t.at("float"));

    auto bytes = Encode(ClientMessage{SetProperties{{{"f", 10.0}}}});
    // [8, {"f": float64 10.0}]: the value's first byte is 0xcb (float 64).
    ASSERT_GE(bytes.size(), 9u);
    // A float 64 takes one marker byte and eight bytes of payload, and the value is the last thing
    // in the frame, so its marker sits nine bytes from the end.
    EXPECT_EQ(bytes[bytes.size() - 9], 0xcb);
}

// Ints of any width within int32 read as ints; floats written as float32 by
// another encoder read as floats.
TEST(WireCodec, OtherEncodersIntegerWidthsAndFloat32AreRead) {
    auto asUint64 = DecodeClientFrame(EventWith("v", [](auto& p) { p.pack_uint64(7); }));
    ASSERT_TRUE(asUint64);
    EXPECT_EQ(GetInt(*std::get<RaiseEvent>(*asUint64).content, "v"), 7);
    // 2.5 is exact in binary, so widening it from float32 to double loses nothing and the
    // comparison can be exact.
    auto asFloat32 = DecodeClientFrame(EventWith("v", [](auto& p) { p.pack_float(2.5f); }));
    ASSERT_TRUE(asFloat32);
    EXPECT_EQ(GetFloat(*std::get<RaiseEvent>(*asFloat32).content, "v"), 2.5);
}

TEST(WireCodec, MalformedFramesAreRefusedWithAReason) {
    std::string longKey(kMaxKeyBytes + 1, 'k');
    std::string longText(kMaxTextBytes + 1, 't');
    struct Case {
        const char* what;
        Bytes bytes;
        DecodeError why;
    };
    std::vector<Case> cases = {
        {"empty", {}, DecodeError::NotMessagePack},
        {"garbage", {0xc1, 0xff, 0x00, 0x13}, DecodeError::NotMessagePack},
        {"truncated", [] { auto b = Encode(ClientMessage{Hello{1, "abc"}}); b.pop_back(); return b; }(),
         DecodeError::NotMessagePack},
        {"trailing bytes", [] { auto b = Encode(ClientMessage{JoinLobby{}}); b.push_back(0); return b; }(),
         DecodeError::NotMessagePack},
        {"not an array", Pack([](auto& p) { p.pack_uint8(2); }), DecodeError::NotAMessage},
        {"unknown code", Pack([](auto& p) { p.pack_array(1); p.pack_uint8(99); }), DecodeError::NotAMessage},
        {"relay code from a client", Encode(RelayMessage{LeftRoom{}}), DecodeError::NotAMessage},
        {"code not an int", Pack([](auto& p) { p.pack_array(1); PackStr(p, "x"); }), DecodeError::NotAMessage},
        {"extra field: a claimed sender",
         Pack([](auto& p) { p.pack_array(4); p.pack_uint8(10); p.pack_uint8(24); p.pack_nil(); p.pack_int32(3); }),
         DecodeError::BadField},
        {"missing field", Pack([](auto& p) { p.pack_array(2); p.pack_uint8(1); p.pack_int32(1); }),
         DecodeError::BadField},
        {"int past int32", EventWith("v", [](auto& p) { p.pack_int64(std::int64_t{INT32_MAX} + 1); }),
         DecodeError::BadField},
        {"int below int32", EventWith("v", [](auto& p) { p.pack_int64(std::int64_t{INT32_MIN} - 1); }),
         DecodeError::BadField},
        {"bool value", EventWith("v", [](auto& p) { p.pack_true(); }), DecodeError::BadField},
        {"nil value", EventWith("v", [](auto& p) { p.pack_nil(); }), DecodeError::BadField},
        {"nested table", EventWith("v", [](auto& p) { p.pack_map(0); }), DecodeError::BadField},
        {"bin value", EventWith("v", [](auto& p) { p.pack_bin(0); }), DecodeError::BadField},
        {"bad UTF-8 text", EventWith("v", [](auto& p) { PackStr(p, "\xc3\x28"); }), DecodeError::BadField},
        {"overlong UTF-8 key", EventWith("\xc0\xaf", [](auto& p) { p.pack_int32(1); }), DecodeError::BadField},
        {"empty key", EventWith("", [](auto& p) { p.pack_int32(1); }), DecodeError::BadField},
        {"key too long", EventWith(longKey, [](auto& p) { p.pack_int32(1); }), DecodeError::BadField},
        {"text too long", EventWith("v", [&](auto& p) { PackStr(p, longText); }), DecodeError::BadField},
        {"event code past a byte",
         Pack([](auto& p) { p.pack_array(3); p.pack_uint8(10); p.pack_uint16(256); p.pack_nil(); }),
         DecodeError::BadField},
        {"key twice",
         Pack([](auto& p) {
             p.pack_array(2); p.pack_uint8(8); p.pack_map(2);
             PackStr(p, "k"); p.pack_int32(1); PackStr(p, "k"); p.pack_int32(2);
         }),
         DecodeError::BadField},
        {"too many entries",
         Pack([](auto& p) {
             p.pack_array(2); p.pack_uint8(8); p.pack_map(kMaxTableEntries + 1);
             for (std::size_t i = 0; i <= kMaxTableEntries; ++i) { PackStr(p, "k" + std::to_string(i)); p.pack_int32(1); }
         }),
         DecodeError::NotMessagePack},
        {"array header claiming four billion", {0xdd, 0xff, 0xff, 0xff, 0xff}, DecodeError::NotMessagePack},
        {"string header claiming four billion", {0x92, 0x01, 0xdb, 0xff, 0xff, 0xff, 0xff}, DecodeError::NotMessagePack},
        {"nesting bomb", Bytes(1000, 0x91), DecodeError::NotMessagePack},
        {"over the frame size", Bytes(kMaxClientFrameBytes + 1, 0xc0), DecodeError::TooLarge},
        {"too many lobby keys",
         Encode(ClientMessage{CreateRoom{"a", RoomOptions{4, {}, std::vector<std::string>(kMaxLobbyKeys + 1, "k")}}}),
         DecodeError::BadField},
        {"room name too long", Encode(ClientMessage{JoinRoom{std::string(kMaxRoomNameBytes + 1, '1')}}),
         DecodeError::BadField},
        {"empty room name to join", Encode(ClientMessage{JoinRoom{""}}), DecodeError::BadField},
        {"random join asking for 17 players", Encode(ClientMessage{JoinRandomRoom{{}, kMaxPlayersPerRoom + 1}}),
         DecodeError::BadField},
        {"watch key too long", Encode(ClientMessage{WatchPlayer{"p1", std::string(kWatchKeyBytes + 1, 'a')}}),
         DecodeError::BadField},
        {"watching nobody", Encode(ClientMessage{WatchPlayer{"", "k"}}), DecodeError::BadField},
        {"empty code to watch", Encode(ClientMessage{WatchRoom{""}}), DecodeError::BadField},
    };
    for (auto& c : cases) {
        DecodeError why = DecodeError::None;
        EXPECT_FALSE(DecodeClientFrame(c.bytes, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what << ": " << DecodeErrorText(why);
    }
}

// A match announcement past its bounds is refused as a whole: a client
// never plays a fifth seat or takes a seat number outside the list.
TEST(WireCodec, MatchMessagesPastTheirBoundsAreRefused) {
    MatchSeat seat{"p1234567890", "Ann", false};
    std::vector<std::pair<const char*, RelayMessage>> cases = {
        {"five seats", MatchSeats{"Classic", std::vector<MatchSeat>(kMaxMatchSeats + 1, seat), 0, 15.0, ""}},
        {"seat number past four", MatchSeats{"Classic", {seat}, static_cast<std::int32_t>(kMaxMatchSeats), 15.0, ""}},
        {"seat number below -1", MatchSeats{"Classic", {seat}, -2, 15.0, ""}},
        {"seat without user id", MatchSeats{"Classic", {{"", "Ann", false}}, 0, 15.0, ""}},
        {"commitment too long", MatchSeats{"Classic", {seat}, 0, 15.0, std::string(kSeedHexBytes + 1, 'a')}},
        {"ranked seat past four", MatchEnded{{0, 4}, {1, 2}, ""}},
        {"seed too long", MatchEnded{{0}, {1}, std::string(kSeedHexBytes + 1, 'a')}},
        {"away seat past four", SeatAway{static_cast<std::int32_t>(kMaxMatchSeats), 60.0}},
        {"back seat below 0", SeatBack{-1}},
        {"seventeen watching", Watching{"012345", static_cast<std::int32_t>(kMaxWatchersPerRoom) + 1}},
    };
    for (auto& [what, message] : cases) {
        DecodeError why = DecodeError::None;
        EXPECT_FALSE(DecodeRelayFrame(Encode(message), &why)) << what;
        EXPECT_EQ(why, DecodeError::BadField) << what;
    }
    // Past the decoder's array bound, before any field is read.
    MatchLog tooLong{std::vector<LoggedEvent>(kMaxMatchLogChunk + 1, LoggedEvent{25, std::nullopt})};
    EXPECT_FALSE(DecodeRelayFrame(Encode(RelayMessage{tooLong})));
}

// The relay sends a long log in chunks of kMaxMatchLogChunk: a chunk of the
// widest events stays a frame the relay may send and a client reads.
TEST(WireCodec, AFullMatchLogChunkFitsAFrame) {
    LoggedEvent widest{23, Table{{"PlayerIndex", 3}, {"ClickedPawn", 3}, {"MoveValue", 6}}};
    MatchLog chunk{std::vector<LoggedEvent>(kMaxMatchLogChunk, widest)};
    auto bytes = Encode(RelayMessage{chunk});
    EXPECT_LE(bytes.size(), kMaxRelayFrameBytes);
    auto back = DecodeRelayFrame(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<MatchLog>(*back), chunk);
}

// The biggest frames within the limits still read: the limits refuse only
// what is past them.
TEST(WireCodec, FramesAtTheLimitsAreRead) {
    Table full;
    // Each key is padded to exactly kMaxKeyBytes: a run of 'k' three bytes short, then three
    // digits from 100 + i, such as 100 for the first entry and 101 for the second. The length
    // holds while the table limit is at most 900.
    for (std::size_t i = 0; i < kMaxTableEntries; ++i)
        full[std::string(kMaxKeyBytes - 3, 'k') + std::to_string(100 + i)] = std::int32_t(i);
    EXPECT_TRUE(DecodeClientFrame(Encode(ClientMessage{SetProperties{full}})));
    EXPECT_TRUE(DecodeClientFrame(Encode(ClientMessage{Hello{1, std::string(kMaxTokenBytes, 't')}})));
    EXPECT_TRUE(DecodeClientFrame(
        Encode(ClientMessage{RaiseEvent{20, Table{{"MESSAGE", std::string(kMaxTextBytes, 'm')}}}})));

    RoomListUpdate list;
    for (std::size_t i = 0; i < kMaxRoomListChunk; ++i)
        list.entries.push_back({"room" + std::to_string(i), 4, 4, true, false, {{"SelectedMode", std::string("Classic")}}});
    EXPECT_TRUE(DecodeRelayFrame(Encode(RelayMessage{list})));
    // Reuses the full table, so the largest property set and the largest player list are read in
    // one frame.
    RoomState room{"r", 1, kMaxPlayersPerRoom, true, true, true, {}, full, 1, {}};
    for (int a = 1; a <= kMaxPlayersPerRoom; ++a) room.players.push_back({a, std::string(32, 'p'), std::string(16, 'n')});
    EXPECT_TRUE(DecodeRelayFrame(Encode(RelayMessage{JoinedRoom{room}})));
}

// Whatever arrives, the decoder answers without crashing: random bytes and
// every one-byte change of real frames.
TEST(WireCodec, RandomAndMutatedFramesNeverCrash) {
    // A fixed seed gives the same bytes on each run, so a crash can be repeated.
    std::mt19937 rng(7);
    std::vector<Bytes> seeds = {
        Encode(ClientMessage{CreateRoom{"012345", RoomOptions{4, kAllKinds, {"SelectedMode"}, true, true, true}}}),
        Encode(ClientMessage{RaiseEvent{23, Table{{"PlayerIndex", 1}, {"MoveValue", 6}}}}),
        Encode(RelayMessage{JoinedRoom{RoomState{"#1", 1, 4, true, true, true, {"a"}, kAllKinds, 1, {{1, "u", "n"}}}}}),
    };
    // Counts frames that still decode. No value is expected of it, since a changed byte inside a
    // text or a number can leave a valid frame.
    int read = 0;
    // Each position is overwritten with six values in turn, among them 0xc1, which MessagePack
    // never uses, and 0xdd, which opens an array with a 32-bit length. Both decoders see each
    // result, whichever direction the seed came from.
    for (auto& seed : seeds)
        for (std::size_t i = 0; i < seed.size(); ++i)
            for (int b : {0x00, 0xff, 0xc1, 0x7f, 0x80, 0xdd}) {
                // Starts from the unchanged seed again, so only one byte differs at a time.
                Bytes m = seed;
                m[i] = static_cast<std::uint8_t>(b);
                read += DecodeClientFrame(m).has_value() + DecodeRelayFrame(m).has_value();
            }
    for (int n = 0; n < 20000; ++n) {
        // Lengths run from 0 to 63, so empty frames are covered too.
        Bytes b(rng() % 64);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        read += DecodeClientFrame(b).has_value() + DecodeRelayFrame(b).has_value();
    }
    SUCCEED() << read << " of the changed frames still read";
}
