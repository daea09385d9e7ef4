#include "rules/Computer.h"

namespace crossrace::rules {

namespace {
int ValueOrHeld(const Match& match, int value) { return value < 0 ? match.Held() : value; }
}  // namespace

int SteeredRoll(const Match& match, Draws& draws, int divisor) {
    FaceList faces = SteeringFaces(match, draws, divisor);
    return faces.count > 0 ? faces[draws.Range(0, faces.count)] : draws.Range(1, 7);
}

FaceList SteeringFaces(const Match& match, Draws& draws, int divisor) {
    int seat = match.Turn();
    if (seat < 0 || match.GetSeat(seat).strength != Strength::Normal) return {};
    return SteersRoll(draws, divisor) ? LoneOpponentFaces(match, seat) : FaceList{};
}

bool SteersRoll(Draws& draws, int divisor) {
    int r = draws.Range(0, 3000);
    return divisor >= 1 && r % divisor == 0;
}

FaceList LoneOpponentFaces(const Match& match, int seat) {
    FaceList faces;
    if (seat < 0 || seat >= match.SeatCount()) return faces;
    // Every distance to a lone opponent, once per pawn that sees it: two
    // pawns at the same distance double its chance. Pawns on one step (the
    // base above all) see the same distances, looked up once.
    const Board& board = match.GetBoard();
    const auto& steps = match.GetSeat(seat).step;
    std::array<unsigned, kPawns> seen{};  // bit k: a lone opponent k ahead
    for (std::size_t p = 0; p < static_cast<std::size_t>(kPawns); ++p) {
        int c = steps[p];
        std::size_t same = 0;
        while (same < p && steps[same] != c) ++same;
        if (same < p) {
            seen[p] = seen[same];
        } else {
            for (int k = 1; k <= 6; ++k) {
                int target = c + k;
                if (target >= kPathSteps) break;
                int cell = board.TrackCell(seat, target);
                if (cell >= 0 && !Board::Protected(cell) && match.LoneOpponent(cell, seat) >= 0) seen[p] |= 1u << k;
            }
        }
        for (int k = 1; k <= 6; ++k)
            if (seen[p] & (1u << k)) faces.Add(k);
    }
    return faces;
}

int EasyChoice(const Match& match, Draws& draws, int value) {
    PawnList legal = match.LegalPawns(ValueOrHeld(match, value));
    if (legal.count == 0) return -1;
    return legal[draws.Range(0, legal.count)];
}

int NormalChoice(const Match& match, Draws& draws, int value) {
    value = ValueOrHeld(match, value);
    PawnList legal = match.LegalPawns(value);
    PawnList best;
    int bestValue = -1;
    for (int i = 0; i < legal.count; ++i) {
        int h = match.LandingValue(match.Turn(), legal[i], value);
        if (h > bestValue) {
            best.count = 0;
            bestValue = h;
        }
        if (h == bestValue) best.Add(legal[i]);
    }
    if (best.count == 0) return -1;
    return best.count >= 2 ? best[draws.Range(0, best.count)] : best[0];
}

int ComputerChoice(const Match& match, Draws& draws, const HardWeights& weights, int value) {
    if (match.Turn() < 0) return -1;
    switch (match.GetSeat(match.Turn()).strength) {
        case Strength::Easy: return EasyChoice(match, draws, value);
        case Strength::Normal: return NormalChoice(match, draws, value);
        case Strength::Hard: return HardChoice(match, weights, value);
        case Strength::Human: break;
    }
    return -1;
}

}  // namespace crossrace::rules
