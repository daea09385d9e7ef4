/*
 * Copies a running match into plain numbers and plays die values out on the copy, leaving the
 * match's own objects unchanged. Of turns each cell into an id and each pawn into a step along its
 * seat's path, and CellOf joins the two, which is how pawns of different seats are compared. Check
 * CanMove before LandingValue or Move: they index the path with the landing step and do not test
 * it themselves.
 */
#include "turn/BoardModel.h"

#include <algorithm>
#include <unordered_map>

#include "board/CellManager.h"
#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

BoardModel BoardModel::Of(const OfflineGameplay& game) {
    BoardModel m;
    std::unordered_map<const CellManager*, int> ids;
    auto id = [&](const CellManager* cell) {
        // Ids run 0, 1, 2 in the order cells are first met, and protectedCells grows with them, so
        // an id is also its index there. A cell on several paths keeps one id, which lets seats
        // meet on it.
        auto [it, added] = ids.emplace(cell, static_cast<int>(ids.size()));
        if (added) m.protectedCells.push_back(cell->isProtectedPlace);
        return it->second;
    };
    for (const OfflinePlayerController* seat : game.orderedOfflinePlayerControllers) {
        Seat s;
        s.playing = seat->canPlayTheGame;

        if (!seat->isBot)
            s.player = Player::LandingValue;
        else if (seat->botStrength == BotStrength::Normal)
            s.player = Player::Steering;
        else if (seat->botStrength == BotStrength::Easy)
            s.player = Player::Random;
        else
            s.player = Player::LandingValue;
        // The first pawn's path stands for the whole seat. A seat without pawns keeps an empty
        // path, and CanMove refuses it.
        if (!seat->pawns.empty())
            for (const CellManager* cell : seat->pawns.front()->Path()) s.cells.push_back(id(cell));
        for (std::size_t p = 0; p < seat->pawns.size() && p < static_cast<std::size_t>(kPawns); ++p)
            s.pos[p] = seat->pawns[p]->GetCurrentIndex();
        m.seats.push_back(std::move(s));
    }
    return m;
}

int BoardModel::CellOf(int seat, int pawn) const {
    const Seat& s = seats[static_cast<std::size_t>(seat)];
    int p = s.pos[pawn];
    // Any negative position, in the base or walking, gives -1. No cell has that id, so PawnsOn
    // does not count such pawns when asked about a real cell.
    return p < 0 ? -1 : s.cells[static_cast<std::size_t>(p)];
}

int BoardModel::PawnsOn(int cell, int* seatOfOne) const {
    int n = 0;
    if (seatOfOne) *seatOfOne = -1;
    for (std::size_t s = 0; s < seats.size(); ++s)
        for (int p = 0; p < kPawns; ++p)
            if (CellOf(static_cast<int>(s), p) == cell) {
                ++n;
                // Overwritten by each pawn found, so it names the owner of a lone pawn only when
                // the count is 1; callers test the count first.
                if (seatOfOne) *seatOfOne = static_cast<int>(s);
            }
    return n;
}

bool BoardModel::CanMove(int seat, int pawn, int value) const {
    const Seat& s = seats[static_cast<std::size_t>(seat)];
    if (s.cells.empty()) return false;
    if (s.pos[pawn] < 0) return value == 6;
    // Home needs an exact value: if the last step were 20, a pawn on 17 could move 3 but not 4.
    return s.pos[pawn] + value <= s.Last();
}

int BoardModel::Landing(int seat, int pawn, int value) const {
    int p = seats[static_cast<std::size_t>(seat)].pos[pawn];
    // A pawn from the base lands on step 0, whatever the value; the 6 only lets it in.
    return p < 0 ? 0 : p + value;
}

int BoardModel::LandingValue(int seat, int pawn, int value) const {
    const Seat& s = seats[static_cast<std::size_t>(seat)];
    if (s.pos[pawn] < 0) return 0;
    int step = Landing(seat, pawn, value);
    int cell = s.cells[static_cast<std::size_t>(step)];
    // The order of the tests decides: a protected cell comes before a lone opponent, and a lone
    // opponent before home.
    if (protectedCells[static_cast<std::size_t>(cell)]) return AppConstants::CellValueWhenAtProtectedPlace;
    int other = -1;
    if (PawnsOn(cell, &other) == 1 && other != seat) return AppConstants::CellValueWhenCanKillEnemyPawn;
    if (step == s.Last()) return AppConstants::CellValueWhenItsHome;
    return AppConstants::CellValueWhenEmpty;
}

BoardModel::Outcome BoardModel::Move(int seat, int pawn, int value) {
    Seat& s = seats[static_cast<std::size_t>(seat)];
    Outcome out;
    bool entering = s.pos[pawn] < 0;
    int step = Landing(seat, pawn, value);
    s.pos[pawn] = -2;  // off the board while it walks
    int cell = s.cells[static_cast<std::size_t>(step)];
    // Two or more pawns on the cell, of whichever seats, prevent a capture, so one move sends back
    // at most one pawn.
    if (!protectedCells[static_cast<std::size_t>(cell)] && PawnsOn(cell) <= 1) {
        for (std::size_t o = 0; o < seats.size(); ++o) {
            if (static_cast<int>(o) == seat) continue;
            for (int q = 0; q < kPawns; ++q)
                if (CellOf(static_cast<int>(o), q) == cell) {
                    // The old position is recorded before it is overwritten, so the outcome still
                    // tells where the pawn stood.
                    out.sentBack.emplace_back(static_cast<int>(o), seats[o].pos[q]);
                    seats[o].pos[q] = -1;
                }
        }
    }
    s.pos[pawn] = step;
    out.points = entering ? 0 : value;
    out.home = step == s.Last();
    // Added to the value moved: a 3 that brings a pawn home gives 59 points.
    if (out.home) out.points += 56;
    out.extraRoll = value == 6 || out.home || !out.sentBack.empty();
    return out;
}

std::array<double, 7> BoardModel::RollOdds(int seat) const {
    // Index 0 stays 0, so a die value is its own index.
    std::array<double, 7> odds{};
    for (int v = 1; v <= 6; ++v) odds[v] = 1.0 / 6;
    const Seat& s = seats[static_cast<std::size_t>(seat)];
    if (s.player != Player::Steering) return odds;
    // As the Normal computer steers: every distance 1-6 at which one of its
    // pawns (from the base: from just before its first cell) finds a lone
    // opponent outside a protected cell, once per pawn.
    int counts[7] = {};
    int n = 0;
    for (int p = 0; p < kPawns; ++p) {
        int c = s.pos[p] < 0 ? -1 : s.pos[p];
        for (int k = 1; k <= 6; ++k) {
            int step = c + k;
            if (step > s.Last()) break;
            int cell = s.cells[static_cast<std::size_t>(step)];
            if (protectedCells[static_cast<std::size_t>(cell)]) continue;
            int other = -1;
            if (PawnsOn(cell, &other) == 1 && other != seat) {
                ++counts[k];
                ++n;
            }
        }
    }
    // With no target the odds stay even, and the division by n below is avoided.
    if (n == 0) return odds;
    // At least 1, which keeps zero and negative settings out of the division; 1 itself gives 3000
    // / 3000, a fully steered roll.
    int divisor = std::max(1, GameManager::Instance().BotWinLogic);
    double steered = static_cast<double>((2999 / divisor) + 1) / 3000.0;
    // An even roll and a steered one, mixed by weight. With BotWinLogic 2, steered is (1499 + 1) /
    // 3000 = 0.5; a single target at distance 4 then gives 4 odds of 0.5 / 6 + 0.5, about 0.583,
    // and each other value about 0.083. The six add up to 1.
    for (int v = 1; v <= 6; ++v) odds[v] = (1 - steered) / 6 + steered * counts[v] / n;
    return odds;
}

}  // namespace crossrace
