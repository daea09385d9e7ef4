#include "scenes/BoardGeometry.h"

#include <algorithm>

namespace crossrace::scenes::board {

namespace {
// Turns a cell a quarter round the board's centre, clockwise on screen.
GridPos Rotate(GridPos p, int quarters) {
    for (int i = 0; i < quarters; ++i) p = {p.col, kGrid - 1 - p.row};
    return p;
}

// Seat 1 (top-left) is the reference; the others are its quarter turns.
int QuartersFromSeat1(int seat) { return (seat + 3) % 4; }
}  // namespace

const std::array<GridPos, kTrackCells>& Track() {
    static const std::array<GridPos, kTrackCells> track = [] {
        std::array<GridPos, kTrackCells> t{};
        int n = 0;
        auto add = [&](int r, int c) { t[n++] = {r, c}; };
        // One arm's worth of the loop, then the same turned three times.
        for (int q = 0; q < 4; ++q) {
            std::array<GridPos, 13> arm{};
            int k = 0;
            for (int c = 1; c <= 5; ++c) arm[k++] = {6, c};
            for (int r = 5; r >= 0; --r) arm[k++] = {r, 6};
            arm[k++] = {0, 7};
            arm[k++] = {0, 8};
            for (auto& p : arm) {
                GridPos turned = Rotate(p, q);
                add(turned.row, turned.col);
            }
        }
        return t;
    }();
    return track;
}

int StartIndex(int seat) { return QuartersFromSeat1(seat) * 13; }

const std::array<int, 8>& ProtectedTrackIndices() {
    static const std::array<int, 8> cells = {0, 8, 13, 21, 26, 34, 39, 47};
    return cells;
}

bool IsProtectedTrackIndex(int trackIndex) {
    auto& p = ProtectedTrackIndices();
    return std::find(p.begin(), p.end(), trackIndex) != p.end();
}

std::array<GridPos, kHomeColumn> HomeColumn(int seat) {
    std::array<GridPos, kHomeColumn> column{};
    for (int i = 0; i < kHomeColumn; ++i) column[i] = Rotate({7, 1 + i}, QuartersFromSeat1(seat));
    return column;
}

engine::Vec2 CellCenter(GridPos p) { return {(p.col - 7) * kCell, (7 - p.row) * kCell}; }

engine::Vec2 HomeCell(int seat) {
    // The middle of the seat's triangle in the centre square.
    static const engine::Vec2 byQuarter[4] = {{-kCell, 0}, {0, kCell}, {kCell, 0}, {0, -kCell}};
    return byQuarter[QuartersFromSeat1(seat)];
}

std::array<engine::Vec2, 4> BaseSpots(int seat) {
    // Two and four cells in from the base's outer corner, turned with the seat.
    std::array<engine::Vec2, 4> spots{};
    const float g[2] = {2, 4};
    int k = 0;
    for (float y : g)
        for (float x : g) {
            engine::Vec2 ref{x * kCell - kBoardSize / 2, kBoardSize / 2 - y * kCell};  // seat 1, top-left
            for (int q = 0; q < QuartersFromSeat1(seat); ++q) ref = {ref.y, -ref.x};
            spots[k++] = ref;
        }
    return spots;
}

std::array<PathStep, kPathLength> Path(int seat) {
    std::array<PathStep, kPathLength> path{};
    int start = StartIndex(seat);
    for (int k = 0; k <= 50; ++k) path[k] = {PathStep::Kind::Track, (start + k) % kTrackCells};
    for (int i = 0; i < kHomeColumn; ++i) path[51 + i] = {PathStep::Kind::HomeColumn, i};
    path[kPathLength - 1] = {PathStep::Kind::Home, 0};
    return path;
}

}  // namespace crossrace::scenes::board
