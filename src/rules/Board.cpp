#include "rules/Board.h"

namespace crossrace::rules {

namespace {
// Board positions a match of this size uses, in seating order.
constexpr int kPositions[kMaxSeats + 1][kMaxSeats] = {{}, {0}, {0, 2}, {0, 1, 2}, {0, 1, 2, 3}};
}  // namespace

Board::Board(int seatCount, int seatAtFirstPosition) {
    _seatCount = seatCount < 1 ? 1 : seatCount > kMaxSeats ? kMaxSeats : seatCount;
    int first = seatAtFirstPosition < 0 || seatAtFirstPosition >= _seatCount ? 0 : seatAtFirstPosition;
    for (int i = 0; i < _seatCount; ++i) Seat((first + i) % _seatCount, kPositions[_seatCount][i]);
}

Board Board::Turned(int seatCount, int seatAtFirstPosition) {
    Board board(seatCount, 0);
    int first = seatAtFirstPosition < 0 || seatAtFirstPosition >= board._seatCount ? 0 : seatAtFirstPosition;
    int turn = board.PositionOf(first);
    for (int s = 0; s < board._seatCount; ++s) board.Seat(s, (board.PositionOf(s) - turn + 4) % 4);
    return board;
}

void Board::Seat(int seat, int position) {
    _position[static_cast<std::size_t>(seat)] = static_cast<std::int8_t>(position);
    _start[static_cast<std::size_t>(seat)] = static_cast<std::int8_t>(StartCell(position));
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
