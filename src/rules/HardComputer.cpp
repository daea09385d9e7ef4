#include "rules/HardComputer.h"

namespace crossrace::rules {

namespace {
// What losing a pawn that stood on this step costs: the way back, and the six
// it needs to come out again.
double LossOf(int step, const HardWeights& w) { return w.hitBase + w.hit * step; }

int StepOf(const Match& m, int seat, int pawn) { return m.GetSeat(seat).step[static_cast<std::size_t>(pawn)]; }

double ThreatFrom(const Match& board, int seat, int opponent, const HardWeights& w, int divisor) {
    const Board& geometry = board.GetBoard();
    auto odds = RollOdds(board, opponent, divisor);
    bool anyPawn = board.GetSeat(opponent).strength == Strength::Easy;
    double loss = 0;

    // Their next roll, chosen as they choose.
    for (int v = 1; v <= 6; ++v) {
        PawnList chosen;
        int best = -1;
        for (int q = 0; q < kPawns; ++q) {
            if (!board.CanMove(opponent, q, v)) continue;
            if (anyPawn) {
                chosen.Add(q);
                continue;
            }
            int h = board.LandingValue(opponent, q, v);
            if (h > best) {
                best = h;
                chosen.count = 0;
            }
            if (h == best) chosen.Add(q);
        }
        if (chosen.count == 0) continue;
        double l = 0;
        for (int i = 0; i < chosen.count; ++i) {
            Match after = board;
            MoveOutcome out = after.TryMove(opponent, chosen[i], v);
            if (out.killedSeat == seat) l += LossOf(out.killedStep, w);
        }
        loss += odds[static_cast<std::size_t>(v)] * l / chosen.count;
    }

    // A six first and then the rest: lone pawns 7-12 cells ahead of theirs
    // (or 1-6 past their start cell, for a pawn still in the base).
    for (int p = 0; p < kPawns; ++p) {
        int cell = geometry.TrackCell(seat, StepOf(board, seat, p));
        if (cell < 0 || Board::Protected(cell) || board.PawnsOnTrack(cell) != 1) continue;
        bool reached = false;
        for (int q = 0; q < kPawns && !reached; ++q) {
            int at = StepOf(board, opponent, q);
            if (at >= 0 && at + 6 > kHomeStep) continue;
            int from = at < 0 ? 0 : at + 6;
            for (int d = 1; d <= 6; ++d) {
                int step = from + d;
                if (step > kHomeStep) break;
                if (geometry.TrackCell(opponent, step) == cell) {
                    reached = true;
                    break;
                }
            }
        }
        if (reached) loss += odds[6] / 6.0 * LossOf(StepOf(board, seat, p), w);
    }
    return loss;
}

double Position(const Match& board, int seat, const HardWeights& w, int divisor) {
    double value = 0;
    for (int o = 0; o < board.SeatCount(); ++o)
        if (o != seat && board.GetSeat(o).playing) value -= ThreatFrom(board, seat, o, w, divisor);

    int usable = 0, kills = 0;
    for (int v = 1; v <= 6; ++v) {
        bool use = false, kill = false;
        for (int p = 0; p < kPawns; ++p) {
            if (!board.CanMove(seat, p, v)) continue;
            use = true;
            if (board.LandingValue(seat, p, v) == kLandKill) kill = true;
        }
        usable += use;
        kills += kill;
    }
    value += w.mobility * usable / 6.0 + w.nextKill * kills / 6.0;
    // Steps inside the home column are out of everyone's reach.
    for (int p = 0; p < kPawns; ++p) {
        int at = StepOf(board, seat, p);
        if (at >= kHomeColumnFirst && at != kHomeStep) value += w.homeStretch * (at - kHomeColumnFirst + 1);
    }
    return value;
}
}  // namespace

std::array<double, 7> RollOdds(const Match& match, int seat, int divisor) {
    std::array<double, 7> odds{};
    for (int v = 1; v <= 6; ++v) odds[static_cast<std::size_t>(v)] = 1.0 / 6;
    if (match.GetSeat(seat).strength != Strength::Normal) return odds;
    // As the Normal computer steers (SteeredRoll).
    const Board& board = match.GetBoard();
    int counts[7] = {};
    int n = 0;
    for (int p = 0; p < kPawns; ++p) {
        int c = StepOf(match, seat, p);
        for (int k = 1; k <= 6; ++k) {
            int step = c + k;
            if (step > kHomeStep) break;
            int cell = board.TrackCell(seat, step);
            if (cell < 0 || Board::Protected(cell)) continue;
            if (match.LoneOpponent(cell, seat) >= 0) {
                ++counts[k];
                ++n;
            }
        }
    }
    if (n == 0) return odds;
    int d = divisor < 1 ? 1 : divisor;
    double steered = static_cast<double>((2999 / d) + 1) / 3000.0;
    for (int v = 1; v <= 6; ++v) odds[static_cast<std::size_t>(v)] = (1 - steered) / 6 + steered * counts[v] / n;
    return odds;
}

double HardScore(const Match& match, int seat, int pawn, int value, const HardWeights& w, int divisor) {
    Match after = match;
    MoveOutcome out = after.TryMove(seat, pawn, value);
    double score = out.points;
    if (out.entered) score += w.enter;
    // A six rolls again whichever pawn moves it; kills and arrivals earn one of their own.
    if (out.extraRoll && value != 6) score += w.extraRoll;
    if (out.killedSeat >= 0) score += w.sendBackBase + w.sendBack * out.killedStep;
    return score + Position(after, seat, w, divisor);
}

int HardChoice(const Match& match, const HardWeights& weights, int value, int divisor) {
    int seat = match.Turn();
    if (value < 0) value = match.Held();
    if (seat < 0) return -1;
    PawnList legal = match.LegalPawns(seat, value);
    int best = -1;
    double bestScore = 0;
    for (int i = 0; i < legal.count; ++i) {
        double score = HardScore(match, seat, legal[i], value, weights, divisor);
        if (best < 0 || score > bestScore) {
            best = legal[i];
            bestScore = score;
        }
    }
    return best;
}

}  // namespace crossrace::rules
