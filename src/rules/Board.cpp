#include "rules/Board.h"

namespace crossrace::rules {

namespace {
// Board positions a match of this size uses, in seating order.
constexpr int kPositions[kMaxSeats + 1][kMaxSeats] = {{}, {0}, {0, 2}, {0, 1, 2}, {0, 1, 2, 3}};
}  // namespace

Board::Board(int seatCount, int seatAtFirstPosition) {
    _seatCount = seatCount < 1 ? 1 : seatCount > kMaxSeats ? kMaxSeats : seatCount;
    int first = seatAtFirstPosition < 0 || seatAtFirstPosition >= _seatCount ? 0 : seatAtFirstPosition;
    for (int i = 0; i < _seatCount; ++i) {
        auto seat = static_cast<std::size_t>((first + i) % _seatCount);
        int position = kPositions[_seatCount][i];
        _position[seat] = static_cast<std::int8_t>(position);
        _start[seat] = static_cast<std::int8_t>(StartCell(position));
    }
}

int Board::SeatAt(int position) const {
    for (int s = 0; s < _seatCount; ++s)
        if (_position[static_cast<std::size_t>(s)] == position) return s;
    return -1;
}

bool Board::Protected(int trackCell) {
    // The start cells (multiples of 13) and the star 8 cells after each.
    if (trackCell < 0) return false;
    int r = trackCell % 13;
    return r == 0 || r == 8;
}

bool Board::ProtectedStep(int seat, int step) const {
    int cell = TrackCell(seat, step);
    return cell >= 0 && Protected(cell);
}

}  // namespace crossrace::rules
