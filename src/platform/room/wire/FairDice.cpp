#include "platform/room/wire/FairDice.h"

#include <sodium.h>

#include <cstdlib>

namespace engine::room::wire {

namespace {

void Init() {
    // Thread-safe and cheap after the first call; without it the secure
    // source would not be set up.
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();
}

int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Seed NewSeed() {
    Init();
    Seed seed;
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::string Commitment(const Seed& seed) {
    Init();
    std::uint8_t hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, seed.data(), seed.size());
    return ToHex(hash, sizeof hash);
}

bool MatchesCommitment(const Seed& seed, std::string_view commitment) { return Commitment(seed) == commitment; }

std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xf];
    }
    return out;
}

std::string ToHex(const Seed& seed) { return ToHex(seed.data(), seed.size()); }

std::optional<Seed> SeedFromHex(std::string_view hex) {
    Seed seed;
    if (hex.size() != 2 * seed.size()) return std::nullopt;
    for (std::size_t i = 0; i < seed.size(); ++i) {
        int hi = Nibble(hex[2 * i]), lo = Nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        seed[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return seed;
}

std::uint64_t Draw(const Seed& seed, std::string_view stream, std::uint64_t n, std::uint64_t k) {
    Init();
    std::string message(stream);
    message += ':' + std::to_string(n) + ':' + std::to_string(k);
    std::uint8_t out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       seed.data(), seed.size());
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | out[i];
    return v;
}

int FairRoll(const Seed& seed, std::uint64_t n) { return SeedStream(seed, "roll", n).Range(1, 7); }

int SeedStream::Range(int lo, int hi) {
    std::uint64_t d = Draw(seed_, stream_, n_, k_++);
    if (hi <= lo) return lo;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(d % span));
}

}  // namespace engine::room::wire
