#pragma once

#include <array>
#include <vector>

#include "platform/core/Math.h"

// The cross-shaped board as data: a 15 x 15 grid of 72-unit cells, row 0 at the
// top. Seats are named by screen position: 0 bottom-left, 1 top-left,
// 2 top-right, 3 bottom-right (clockwise, like the turn order on screen).
namespace crossrace::scenes::board {

inline constexpr int kGrid = 15;
inline constexpr float kCell = 72;
inline constexpr float kBoardSize = kGrid * kCell;
inline constexpr int kTrackCells = 52;
inline constexpr int kHomeColumn = 5;
// Start cell, fifty more track cells, the home column and the home cell.
inline constexpr int kPathLength = 1 + 50 + kHomeColumn + 1;
inline constexpr int kSeats = 4;

struct GridPos {
    int row, col;
    bool operator==(const GridPos&) const = default;
};

// The track, once round clockwise, starting at seat 1's start cell.
const std::array<GridPos, kTrackCells>& Track();
// Track index of a seat's start cell; starts are 13 cells apart.
int StartIndex(int seat);
// Track indices of the protected cells: the start cells and the star cell 8
// cells after each start.
const std::array<int, 8>& ProtectedTrackIndices();
bool IsProtectedTrackIndex(int trackIndex);
// A seat's own column towards the centre, outermost first.
std::array<GridPos, kHomeColumn> HomeColumn(int seat);

// Anchored positions inside the board's rectangle (centre 0,0; y up).
engine::Vec2 CellCenter(GridPos p);
engine::Vec2 HomeCell(int seat);
std::array<engine::Vec2, 4> BaseSpots(int seat);

// One step of a seat's path: a track cell, a home-column cell or the home cell.
struct PathStep {
    enum class Kind { Track, HomeColumn, Home } kind;
    int index;  // track index, home-column index, or 0
};
std::array<PathStep, kPathLength> Path(int seat);

}  // namespace crossrace::scenes::board
