#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room/wire/Messages.h"

// Encoding and decoding of the relay protocol's frames: one MessagePack array
// per ENet packet (docs/relay-protocol.md).
namespace engine::room::wire {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const ClientMessage& message);
Bytes Encode(const RelayMessage& message);

// Why a frame was not read, for the log.
enum class DecodeError : std::uint8_t {
    None,
    TooLarge,      // over the frame limit of its sender
    NotMessagePack,  // not one complete MessagePack value, or over a decoding limit
    NotAMessage,   // not an array starting with a known code of this sender
    BadField,      // a field missing, extra, of the wrong kind or out of range
};
const char* DecodeErrorText(DecodeError error);

// Reads a frame that a client sent (what the relay receives). Pure: no
// exception, no assertion, no state; every bound is checked at run time.
std::optional<ClientMessage> DecodeClientFrame(std::span<const std::uint8_t> bytes, DecodeError* why = nullptr);
// Reads a frame that the relay sent (what a client receives).
std::optional<RelayMessage> DecodeRelayFrame(std::span<const std::uint8_t> bytes, DecodeError* why = nullptr);

// ENet framing: the channel a message travels on, and whether reliably.
// Channel 0 carries everything reliably and in order; the clock pair goes
// unsequenced on channel 1, where a late resend would spoil the round trip.
constexpr std::uint8_t kChannelCount = 2;
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kClockChannel = 1;
std::uint8_t ChannelOf(Code code);
bool IsReliable(Code code);

Code CodeOf(const ClientMessage& message);
Code CodeOf(const RelayMessage& message);

// Whether a text is valid UTF-8 (every text on the wire must be).
bool IsUtf8(std::string_view text);

}  // namespace engine::room::wire
