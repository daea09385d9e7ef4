#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "match/MatchRecord.h"

namespace crossrace {

// The relay's record of a refereed match (platform/room/wire/RelayRecord.h),
// as the crossrace-web service keeps it, turned into a match record that the
// replay plays: every seat from the relay's events, times from the relay's
// clock counted from the seats, the ranking and the revealed seed. `viewer`
// is whose board it shows; one not seated sees the first person's.
std::optional<MatchRecord> FromRelayRecord(std::string_view bytes, const std::string& viewer, std::string& error);

// Whether the bytes are a relay's record rather than a match record's text.
bool IsRelayRecord(std::string_view bytes);

}  // namespace crossrace
