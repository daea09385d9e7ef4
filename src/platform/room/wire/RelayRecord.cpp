#include "platform/room/wire/RelayRecord.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include <sodium.h>
#include <zlib.h>

#include "platform/room/wire/Codec.h"
#include "platform/room/wire/FairDice.h"

namespace engine::room::wire {

namespace {

void PutLittle(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint64_t GetLittle(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

constexpr std::size_t kEntryHead = 12;

}  // namespace

void AppendRecordEntry(std::string& record, double at, const RelayMessage& message) {
    Bytes frame = Encode(message);
    PutLittle(record, frame.size(), 4);
    PutLittle(record, std::bit_cast<std::uint64_t>(at), 8);
    record.append(reinterpret_cast<const char*>(frame.data()), frame.size());
}

std::optional<std::vector<RecordEntry>> ReadRecord(std::string_view record, std::string& error) {
    std::vector<RecordEntry> entries;
    if (!record.starts_with(kRecordMagic)) {
        error = "it is not a relay's record";
        return std::nullopt;
    }
    std::size_t at = kRecordMagic.size();
    while (at < record.size()) {
        std::string where = "entry " + std::to_string(entries.size() + 1);
        if (record.size() - at < kEntryHead) {
            error = where + " is cut short";
            return std::nullopt;
        }
        std::size_t length = GetLittle(record, at, 4);
        double time = std::bit_cast<double>(GetLittle(record, at + 4, 8));
        at += kEntryHead;
        if (length > record.size() - at) {
            error = where + " is cut short";
            return std::nullopt;
        }
        DecodeError why = DecodeError::None;
        auto bytes = reinterpret_cast<const std::uint8_t*>(record.data() + at);
        auto message = DecodeRelayFrame({bytes, length}, &why);
        if (!message) {
            error = where + " does not read: " + DecodeErrorText(why);
            return std::nullopt;
        }
        entries.push_back({time, std::move(*message)});
        at += length;
    }
    return entries;
}

std::string ToBase64Url(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.pop_back();  // the terminating zero
    return out;
}

std::string RecordForReport(std::string_view record) {
    if (record.empty()) return {};
    uLongf size = compressBound(record.size());
    std::string deflated(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(record.data()),
                  record.size(), 1) != Z_OK)
        return {};
    deflated.resize(size);
    return ToBase64Url(deflated);
}

std::string RecordDigest(std::string_view record) {
    std::uint8_t hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(record.data()), record.size());
    return ToHex(hash, sizeof hash);
}

}  // namespace engine::room::wire
