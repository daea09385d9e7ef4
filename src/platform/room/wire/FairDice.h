#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The dice of a refereed match, which anyone can check afterwards: the relay
// draws a secret seed when a room's seats are fixed and announces only its
// SHA-256 (the commitment); every roll is a keyed BLAKE2b hash of the seed,
// so it cannot be chosen later, and the seed is revealed at the end.
namespace engine::room::wire {

using Seed = std::array<std::uint8_t, 32>;

// 32 bytes from the system's secure source (libsodium's randombytes_buf).
Seed NewSeed();

// Lowercase hex of the SHA-256 of the seed.
std::string Commitment(const Seed& seed);
bool MatchesCommitment(const Seed& seed, std::string_view commitment);

std::string ToHex(const Seed& seed);
// Lowercase hex of any bytes (digests, frames kept as text).
std::string ToHex(const std::uint8_t* bytes, std::size_t n);
// The seed from 64 hex digits (either case); nullopt for anything else.
std::optional<Seed> SeedFromHex(std::string_view hex);

// Draw k of item n of a stream ("roll", "bot"): the first 8 bytes, little
// endian, of BLAKE2b-256 keyed by the seed over "<stream>:<n>:<k>".
std::uint64_t Draw(const Seed& seed, std::string_view stream, std::uint64_t n, std::uint64_t k);

// A human seat's roll number n of the match, 1 to 6: SeedStream(seed,
// "roll", n).Range(1, 7).
int FairRoll(const Seed& seed, std::uint64_t n);

// The draws of one item of a stream, k = 0, 1, ... in the order asked: what
// the rules core's draw source reads for a computer seat's roll or choice.
class SeedStream {
public:
    SeedStream(const Seed& seed, std::string_view stream, std::uint64_t n) : seed_(seed), stream_(stream), n_(n) {}
    // lo + Draw % (hi - lo); lo when the range is empty.
    int Range(int lo, int hi);
    std::uint64_t Taken() const { return k_; }

private:
    const Seed& seed_;
    std::string stream_;
    std::uint64_t n_;
    std::uint64_t k_ = 0;
};

}  // namespace engine::room::wire
