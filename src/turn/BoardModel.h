#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rules/Match.h"
#include "state/Enumerations.h"

namespace crossrace {

class CellManager;
class OfflineGameplay;
class OfflinePlayerController;

// The board scene as the rules core sees it: seats in the shared order on the
// arms the scene gave them, every pawn's step, points, sixes, missed turns,
// whose turn it is and the value it holds. For a computer player that tries
// moves before it makes one, and for checking the scene against the rules.
class BoardModel {
public:
    static rules::Match Of(const OfflineGameplay& game);
    static rules::Mode ModeOf(SelectedGameMode mode);

    // The same board kept between asks, as Of would build it now: a pawn is
    // placed again only when its cell changed (a move, a capture, a departure
    // that took it off); the seats' counts and the turn are read every time;
    // new seating, a new finisher or the end builds it afresh.
    const rules::Match& Follow(const OfflineGameplay& game);

private:
    static void ReadSeatsAndTurn(const OfflineGameplay& game, rules::Match& m);
    static constexpr std::size_t kSlots = static_cast<std::size_t>(rules::kMaxSeats * rules::kPawns);

    rules::Match _match;
    bool _built = false;
    rules::Mode _mode = rules::Mode::Classic;
    const OfflinePlayerController* _front = nullptr;  // first on screen
    std::size_t _won = 0;
    bool _over = false;
    std::uint64_t _placeChanges = 0;  // PawnController::placeChanges when last looked
    std::array<const OfflinePlayerController*, rules::kMaxSeats> _seats{};
    std::array<const CellManager*, kSlots> _cells{};
};

}  // namespace crossrace
