// Fuzz target of the relay's frame decoders: whatever bytes arrive, both
// answer without a crash, a leak or undefined behaviour, and what they read
// encodes to a frame that reads back to the same bytes (bytes, not values,
// so a NaN compares equal to itself).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/room/wire/Codec.h"

namespace wire = engine::room::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    if (auto m = wire::DecodeClientFrame(bytes)) {
        auto encoded = wire::Encode(*m);
        auto again = wire::DecodeClientFrame(encoded);
        if (!again || wire::Encode(*again) != encoded) std::abort();
    }
    if (auto m = wire::DecodeRelayFrame(bytes)) {
        auto encoded = wire::Encode(*m);
        auto again = wire::DecodeRelayFrame(encoded);
        if (!again || wire::Encode(*again) != encoded) std::abort();
    }
    return 0;
}

