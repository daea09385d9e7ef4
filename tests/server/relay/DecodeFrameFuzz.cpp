// Fuzz target of the relay's frame decoders: whatever bytes arrive, both
// answer without a crash, a leak or undefined behaviour, and what they read
// encodes to a frame that reads back to the same bytes (bytes, not values,
// so a NaN compares equal to itself).
//
// With clang: cmake -DCMAKE_CXX_COMPILER=clang++ ... builds it with libFuzzer
// (run: relay_decode_fuzz -max_len=4096 CORPUS_DIR). With other compilers it
// is a plain program that runs the files named on its command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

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

#ifndef CROSSRACE_LIBFUZZER
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("relay_decode_fuzz: %d inputs read\n", argc - 1);
    return 0;
}
#endif
