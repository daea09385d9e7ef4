#pragma once

#include <array>
#include <cstdint>

#include "rules/Types.h"

namespace crossrace::rules {

// The cross-shaped board for one match: which of the four arms (board
// positions 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right, clockwise)
// each seat runs from, as the board scene seats them. Seats are numbered in
// the shared order (ascending user id). Four seats take positions 0-3, three
// take 0-2, two take 0 and 2; position 0 goes to `seatAtFirstPosition` (the
// local player in the game, 0 on the relay) and the others follow the shared
// order round from it. With three seats that makes the arms between two seats
// depend on who is first; where the relay referees, Turned keeps them its own.
//
// The shared track has 52 cells, numbered from position 1's start cell;
// starts lie 13 apart. Protected cells: the four start cells and the star
// cell 8 after each start. Home columns and homes belong to one seat each.
class Board {
public:
    Board() = default;
    Board(int seatCount, int seatAtFirstPosition);
    // The relay's board, Board(seatCount, 0), turned by whole arms so that
    // `seatAtFirstPosition` runs from position 0: seat s sits at the relay's
    // arm of s less that of the first seat, mod 4. The arms between seats are
    // the relay's on every device; with three seats the empty arm moves along.
    static Board Turned(int seatCount, int seatAtFirstPosition);

    int SeatCount() const { return _seatCount; }
    // The board position (arm) a seat runs from.
    int PositionOf(int seat) const { return _position[static_cast<std::size_t>(seat)]; }
    // The seat at a board position, -1 when that arm is empty.
    int SeatAt(int position) const;

    // The shared-track cell under a step of a seat's path; -1 in the base,
    // in the home column and at home.
    int TrackCell(int seat, int step) const {
        return step < 0 || step > kLastTrackStep ? -1 : (_start[static_cast<std::size_t>(seat)] + step) % kTrackCells;
    }
    static int StartCell(int position) { return (position + 3) % 4 * 13; }
    static bool Protected(int trackCell);
    // Whether a step of a seat's path is a protected cell.
    bool ProtectedStep(int seat, int step) const;

private:
    void Seat(int seat, int position);

    int _seatCount = 0;
    std::array<std::int8_t, kMaxSeats> _position{};
    std::array<std::int8_t, kMaxSeats> _start{};
};

}  // namespace crossrace::rules
