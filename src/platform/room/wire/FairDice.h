#pragma once

#include <array>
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
// The seed from 64 hex digits (either case); nullopt for anything else.
std::optional<Seed> SeedFromHex(std::string_view hex);

// Draw k of item n of a stream ("roll", "bot"): the first 8 bytes, little
// endian, of BLAKE2b-256 keyed by the seed over "<stream>:<n>:<k>".
std::uint64_t Draw(const Seed& seed, std::string_view stream, std::uint64_t n, std::uint64_t k);

// A human seat's roll number n of the match, 1 to 6.
int FairRoll(const Seed& seed, std::uint64_t n);

}  // namespace engine::room::wire
