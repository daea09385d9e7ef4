#pragma once

#include <array>
#include <utility>
#include <vector>

namespace crossrace {

class OfflineGameplay;

// The board as plain numbers, for a computer player that tries moves before it
// makes one: every seat's pawns as steps along its own path, the cells those
// steps stand for, and the rules of a move (entering on a six, the exact
// landing on the home cell, a lone opponent sent back outside protected cells).
class BoardModel {
public:
    static constexpr int kPawns = 4;

    // How a seat's next roll falls and how it chooses a pawn.
    enum class Player {
        Steering,      // the Normal computer: half its rolls lean towards a kill; best landing cell
        Random,        // the Easy computer: fair rolls, any movable pawn
        LandingValue,  // fair rolls, best landing cell (people and the Hard computer, as others see them)
    };

    struct Seat {
        std::vector<int> cells;  // path step -> cell
        std::array<int, kPawns> pos{-1, -1, -1, -1};  // -1 in base
        bool playing = true;
        Player player = Player::LandingValue;

        int Last() const { return static_cast<int>(cells.size()) - 1; }
        bool Home(int pawn) const { return pos[pawn] == Last(); }
    };

    struct Outcome {
        int points = 0;  // cells advanced, and 56 for arriving home
        bool home = false;
        bool extraRoll = false;  // a six, a kill or a pawn home
        std::vector<std::pair<int, int>> sentBack;  // (seat, step it stood on)
    };

    std::vector<Seat> seats;           // in the shared order
    std::vector<bool> protectedCells;  // by cell

    // The board of a running match, seats in the shared order.
    static BoardModel Of(const OfflineGameplay& game);

    bool CanMove(int seat, int pawn, int value) const;
    // Moves the pawn; the caller has checked CanMove.
    Outcome Move(int seat, int pawn, int value);
    // The landing score the Normal computer ranks a move by (40 kill, 30 own
    // home cell, 20 protected, 10 other, 0 from the base).
    int LandingValue(int seat, int pawn, int value) const;
    // Chance of each value 1-6 (index 0 unused) on the seat's next roll.
    std::array<double, 7> RollOdds(int seat) const;
    // Pawns on a cell, and the seat of one of them (-1 when empty).
    int PawnsOn(int cell, int* seatOfOne = nullptr) const;
    int CellOf(int seat, int pawn) const;

private:
    int Landing(int seat, int pawn, int value) const;
};

}  // namespace crossrace
