#include "platform/room/wire/Codec.h"
#include "platform/room/wire/CodecTables.h"

#include <type_traits>
#include <variant>

#include "platform/text/Utf8.h"

namespace engine::room::wire {

using detail::kCode;
using detail::kFields;

Code CodeOf(const ClientMessage& message) {
    return std::visit([](const auto& m) { return kCode<std::decay_t<decltype(m)>>; }, message);
}
Code CodeOf(const RelayMessage& message) {
    return std::visit([](const auto& m) { return kCode<std::decay_t<decltype(m)>>; }, message);
}

std::uint8_t ChannelOf(Code code) {
    return code == Code::TimeRequest || code == Code::TimeReply ? kClockChannel : kReliableChannel;
}
bool IsReliable(Code code) { return ChannelOf(code) == kReliableChannel; }

bool IsUtf8(std::string_view s) { return text::IsUtf8(s); }

}  // namespace engine::room::wire
