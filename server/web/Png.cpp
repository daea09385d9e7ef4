/*
 * Writes a canvas as a complete PNG file held in a string. EncodePng lays out the rows, compresses
 * them as one block and has Chunk wrap header, data and end mark, in the order the format
 * requires.
 */
#include "Png.h"

#include <zlib.h>

namespace crossrace::web {

namespace {

// Most significant byte first, as PNG stores its numbers: 256 becomes 00 00 01 00.
void PutU32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined first.
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string EncodePng(const Canvas& c) {
    std::string raw;
    // Each row takes one extra byte for its filter type: 256 x 256 pixels need 256 * 1025 = 262400
    // bytes.
    raw.reserve(static_cast<std::size_t>(c.height) * (c.width * 4 + 1));
    for (int y = 0; y < c.height; ++y) {
        raw += '\0';  // no row filter
        raw.append(reinterpret_cast<const char*>(&c.rgba[static_cast<std::size_t>(y) * c.width * 4]),
                   static_cast<std::size_t>(c.width) * 4);
    }
    // Goes in as the room available and comes back as the bytes used, hence the resize below.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(size);

    std::string ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(c.width));
    PutU32(ihdr, static_cast<std::uint32_t>(c.height));
    // The explicit length is needed because the text contains zero bytes.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace crossrace::web
