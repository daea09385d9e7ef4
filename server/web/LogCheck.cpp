#include "LogCheck.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace crossrace::web {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// SQLite's log checksum: pairs of 32-bit words, in the byte order the log's
// magic number names, summed into two running values.
struct Sum {
    std::uint32_t s1 = 0, s2 = 0;
    bool bigEndian = true;

    void Add(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::uint32_t a =
                bigEndian ? Big32(p + i) : (p[i] | p[i + 1] << 8 | p[i + 2] << 16 | std::uint32_t{p[i + 3]} << 24);
            std::uint32_t b = bigEndian ? Big32(p + i + 4)
                                        : (p[i + 4] | p[i + 5] << 8 | p[i + 6] << 16 | std::uint32_t{p[i + 7]} << 24);
            s1 += a + s2;
            s2 += b + s1;
        }
    }
};

}  // namespace

bool LogIsWhole(const std::string& walPath, std::string& error) {
    std::ifstream in(walPath, std::ios::binary);
    unsigned char header[kHeaderBytes];
    if (!in || !in.read(reinterpret_cast<char*>(header), kHeaderBytes)) return true;  // none, or empty
    std::uint32_t magic = Big32(header);
    std::uint32_t pageSize = Big32(header + 8);
    if ((magic & 0xFFFFFFFE) != 0x377F0682 || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)))
        return true;  // SQLite takes no frame of it either: a header torn as the log restarted
    Sum sum;
    sum.bigEndian = magic & 1;
    sum.Add(header, 24);
    if (sum.s1 != Big32(header + 24) || sum.s2 != Big32(header + 28)) return true;

    std::vector<unsigned char> frame(kFrameHeaderBytes + pageSize);
    bool broken = false, brokenTransactionEnded = false;
    long frameNo = 0;
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        ++frameNo;
        // Frames of an earlier round of the log carry its old salts.
        bool current = Big32(frame.data() + 8) == Big32(header + 16) && Big32(frame.data() + 12) == Big32(header + 20);
        bool commit = Big32(frame.data() + 4) != 0;
        if (!broken) {
            if (!current) return true;
            Sum next = sum;
            next.Add(frame.data(), 8);
            next.Add(frame.data() + kFrameHeaderBytes, pageSize);
            if (next.s1 == Big32(frame.data() + 16) && next.s2 == Big32(frame.data() + 20)) {
                sum = next;
                continue;
            }
            broken = true;
            brokenTransactionEnded = commit;
            continue;
        }
        if (!current) continue;
        if (!brokenTransactionEnded) {
            brokenTransactionEnded = commit;
            continue;
        }
        if (commit) {
            error = "its -wal file is damaged: frame " + std::to_string(frameNo) +
                    " ends a transaction written after a broken one, so answered debits would be lost. Restore "
                    "the database and its -wal file from a backup; do not start on these files";
            return false;
        }
    }
    return true;
}

}  // namespace crossrace::web
