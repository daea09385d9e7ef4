#pragma once

#include <cstdint>
#include <string>

namespace crossrace {

class OfflineGameplay;

// What every device must agree on after each move: in the shared seat order,
// each seat's pawns (steps along its own path, -1 at base), its score, and the
// seat holding the turn. Screen positions differ between devices, so they are
// left out.
class BoardDigest {
public:
    // "id:p0,p1,p2,p3/score;...|turn=N" in the shared order.
    static std::string Text(const OfflineGameplay& match);
    // 64-bit FNV-1a of Text(), as 16 hex digits.
    static std::string Hash(const OfflineGameplay& match);
};

}  // namespace crossrace
