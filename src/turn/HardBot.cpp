/*
 * Picks a pawn by trying each legal move on a copy of the board and keeping the highest score.
 * Choose builds the model once from the running match, and Score plays one move on its own copy,
 * adding up what the move earns. Position then rates the board that results: ThreatFrom's expected
 * losses are taken off, and credit is added for usable rolls, possible kills and home-column
 * progress. Nothing here changes the match itself, and the only lasting state is the set of
 * weights behind Tuning.
 */
#include "turn/HardBot.h"

#include <algorithm>
#include <vector>

#include "board/PawnController.h"
#include "match/OfflineGameplay.h"
#include "state/AppConstants.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

namespace {
// Position compares LandingValue's result with this to tell a kill from other landings, so both
// must go by the same number.
constexpr int kKill = AppConstants::CellValueWhenCanKillEnemyPawn;

// What losing a pawn that stood on this step costs: the way back, and the six
// it needs to come out again.
double LossOf(int step, const HardBot::Weights& w) { return w.hitBase + w.hit * step; }
}  // namespace

// Built on the first call and shared from then on: a change made through the reference affects
// later calls to Choose.
HardBot::Weights& HardBot::Tuning() {
    static Weights weights;
    return weights;
}

PawnController* HardBot::Choose(const OfflinePlayerController& seat, const OfflineGameplay& game) {
    int value = seat._movesInTheList;
    int me = game.SharedIndexOf(&seat);
    // A held value below 1, such as the -1 of a seat that has not rolled, leaves nothing to score.
    if (me < 0 || value < 1) return nullptr;
    BoardModel board = BoardModel::Of(game);
    PawnController* best = nullptr;
    double bestScore = 0;
    for (PawnController* pawn : seat._moveablePawn) {
        int index = static_cast<int>(std::find(seat.pawns.begin(), seat.pawns.end(), pawn) - seat.pawns.begin());
        if (index >= BoardModel::kPawns || !board.CanMove(me, index, value)) continue;
        double score = Score(board, me, index, value, Tuning());
        // Scores can be negative, so the first legal pawn is taken whatever its score; starting
        // from bestScore alone would reject it. On a tie the earlier pawn stays.
        if (!best || score > bestScore) {
            best = pawn;
            bestScore = score;
        }
    }
    // If the model accepts none of the movable pawns, the first one is still moved, so the turn
    // does not stall.
    return best ? best : (seat._moveablePawn.empty() ? nullptr : seat._moveablePawn.front());
}

double HardBot::Score(const BoardModel& board, int seat, int pawn, int value, const Weights& w) {
    BoardModel after = board;
    BoardModel::Outcome out = after.Move(seat, pawn, value);
    double score = out.points;
    // Read from the board before the move, because in the copy the pawn has already left the base.
    if (board.seats[static_cast<std::size_t>(seat)].pos[pawn] < 0) score += w.enter;
    // A six rolls again whichever pawn moves it; kills and arrivals earn one of their own.
    if (out.extraRoll && value != 6) score += w.extraRoll;
    // With the default weights, a pawn sent back from step 30 adds 25 + 3 * 30 = 115.
    for (auto [victim, step] : out.sentBack) score += w.sendBackBase + w.sendBack * step;
    return score + Position(after, seat, w);
}

double HardBot::Position(const BoardModel& board, int seat, const Weights& w) {
    double value = 0;
    for (std::size_t o = 0; o < board.seats.size(); ++o)
        if (static_cast<int>(o) != seat && board.seats[o].playing) value -= ThreatFrom(board, seat, static_cast<int>(o), w);

    const BoardModel::Seat& mine = board.seats[static_cast<std::size_t>(seat)];
    int usable = 0, kills = 0;
    // Values are counted, not pawns: two pawns that can both use a 4 count once. Five usable
    // values give 15 * 5 / 6 = 12.5 with the default weights.
    for (int v = 1; v <= 6; ++v) {
        bool use = false, kill = false;
        for (int p = 0; p < BoardModel::kPawns; ++p) {
            if (!board.CanMove(seat, p, v)) continue;
            use = true;
            if (board.LandingValue(seat, p, v) == kKill) kill = true;
        }
        usable += use;
        kills += kill;
    }
    value += w.mobility * usable / 6.0 + w.nextKill * kills / 6.0;
    // Steps inside the home column are out of everyone's reach.
    int column = mine.Last() - 5;
    // With Last() at 56 the column starts at step 51, so a pawn there counts one step and a pawn
    // on 55 counts five. A pawn already home adds nothing.
    for (int p = 0; p < BoardModel::kPawns; ++p)
        if (mine.pos[p] >= column && !mine.Home(p)) value += w.homeStretch * (mine.pos[p] - column + 1);
    return value;
}

double HardBot::ThreatFrom(const BoardModel& board, int seat, int opponent, const Weights& w) {
    const BoardModel::Seat& them = board.seats[static_cast<std::size_t>(opponent)];
    const BoardModel::Seat& mine = board.seats[static_cast<std::size_t>(seat)];
    auto odds = board.RollOdds(opponent);
    double loss = 0;

    // Their next roll, chosen as they choose.
    for (int v = 1; v <= 6; ++v) {
        // Pawns with equal landing scores are all kept and the loss is averaged over them. If one
        // of two tied pawns would take ours from step 20, the loss is (5 + 0.5 * 20) / 2 = 7.5,
        // then multiplied by the chance of that value.
        std::vector<int> chosen;
        int best = -1;
        for (int q = 0; q < BoardModel::kPawns; ++q) {
            if (!board.CanMove(opponent, q, v)) continue;
            if (them.player == BoardModel::Player::Random) {
                chosen.push_back(q);
                continue;
            }
            int h = board.LandingValue(opponent, q, v);
            if (h > best) {
                best = h;
                chosen = {q};
            } else if (h == best) {
                chosen.push_back(q);
            }
        }
        if (chosen.empty()) continue;
        double l = 0;
        for (int q : chosen) {
            BoardModel after = board;
            for (auto [victim, step] : after.Move(opponent, q, v).sentBack)
                if (victim == seat) l += LossOf(step, w);
        }
        loss += odds[v] * l / static_cast<double>(chosen.size());
    }

    // A six first and then the rest: lone pawns 7-12 cells ahead of theirs
    // (or 1-6 past their first cell, for a pawn still in the base).
    for (int p = 0; p < BoardModel::kPawns; ++p) {
        int cell = board.CellOf(seat, p);
        if (cell < 0 || board.protectedCells[static_cast<std::size_t>(cell)] || board.PawnsOn(cell) != 1) continue;
        bool reached = false;
        for (int q = 0; q < BoardModel::kPawns && !reached; ++q) {
            // A pawn in the base enters on step 0 with its six, and one on step 10 gets to 16, so
            // the steps then tested are 1-6 and 17-22.
            int from = them.pos[q] < 0 ? 0 : them.pos[q] + 6;
            if (them.pos[q] >= 0 && them.pos[q] + 6 > them.Last()) continue;
            for (int d = 1; d <= 6; ++d) {
                int step = from + d;
                if (step > them.Last()) break;
                // Cells are compared, not steps, since each seat counts steps along its own path.
                if (them.cells[static_cast<std::size_t>(step)] == cell) {
                    reached = true;
                    break;
                }
            }
        }
        // Added once per threatened pawn, however many opposing pawns reach it. With odds[6] at
        // 1/6 the factor is 1/36.
        if (reached) loss += odds[6] / 6.0 * LossOf(mine.pos[p], w);
    }
    return loss;
}

}  // namespace crossrace
