#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/wire/Messages.h"

// The relay's record of one refereed match, as it reports it to crossrace-web
// with the result: every message the referee sent, each with the relay's game
// time, in the order sent, after the line kRecordMagic. An entry is the frame's length (4 bytes, little
// endian), the time (the 8 bytes of an IEEE double, little endian), then the
// frame as it goes on the wire. The first entry is the seats (MatchSeats with
// yourSeat -1); a departure is an Event 41 {"PlayerIndex": seat}, as in MatchLog.
namespace engine::room::wire {

constexpr std::size_t kMaxRecordBytes = 1 << 20;  ///< a real match takes some KiB; past it none is kept
constexpr std::uint8_t kDepartureEvent = 41;
constexpr std::string_view kRecordMagic = "crossrace relay record 1\n";

struct RecordEntry {
    double at = 0;
    RelayMessage message;
};

// Appends an entry to a record that starts with kRecordMagic.
void AppendRecordEntry(std::string& record, double at, const RelayMessage& message);
// nullopt, with the entry that does not read in `error`, for a damaged record.
std::optional<std::vector<RecordEntry>> ReadRecord(std::string_view record, std::string& error);

// The record as the result report carries it: deflated (a record's frames
// repeat their keys, a quarter of it is left), in URL-safe base64 without
// padding. Empty for an empty record or one zlib would not take.
std::string RecordForReport(std::string_view record);
// Bytes in URL-safe base64 without padding.
std::string ToBase64Url(std::string_view bytes);
// The report's digest of a record: its SHA-256 in lowercase hex.
std::string RecordDigest(std::string_view record);

}  // namespace engine::room::wire
