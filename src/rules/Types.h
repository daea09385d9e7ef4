#pragma once

#include <array>
#include <cstdint>

// The small values the rules pass around. Nothing here allocates: lists have
// their room inline, since a referee or a bench plays millions of moves.
namespace crossrace::rules {

inline constexpr int kMaxSeats = 4;
inline constexpr int kPawns = 4;
inline constexpr int kTrackCells = 52;
// A pawn's path: step 0 its start cell, steps 0-50 on the shared track,
// 51-55 its own home column, 56 its home.
inline constexpr int kPathSteps = 57;
inline constexpr int kLastTrackStep = 50;
inline constexpr int kHomeColumnFirst = 51;
inline constexpr int kHomeStep = kPathSteps - 1;
inline constexpr int kInBase = -1;
inline constexpr int kHomeBonus = 56;
inline constexpr int kMissedTurnsAllowed = 3;
inline constexpr int kSteerDivisor = 2;  // half the Normal computer's rolls may lean towards a kill

// Landing values the Normal computer ranks its moves by.
inline constexpr int kLandProtected = 20;
inline constexpr int kLandKill = 40;
inline constexpr int kLandHome = 30;
inline constexpr int kLandEmpty = 10;

enum class Mode : std::uint8_t { Classic, Terminate, Raid, TeamBattle, Offline };

// Who plays a seat: a person or a computer of some strength.
enum class Strength : std::uint8_t { Human, Easy, Normal, Hard };

enum class Phase : std::uint8_t {
    Waiting,      // seated; nobody has been given the first turn yet
    AwaitRoll,    // the seat holding the turn rolls next
    AwaitChoice,  // it holds a value two or more of its pawns can move
    Over,
};

// Where chance comes from: the game passes its seeded engine source, the relay
// draws derived from a room's seed. The rules draw nothing on their own.
class Draws {
public:
    // A whole number in [minInclusive, maxExclusive); minInclusive when empty.
    virtual int Range(int minInclusive, int maxExclusive) = 0;

protected:
    ~Draws() = default;
};

// Pawn indices (0-3) of one seat, in pawn order.
struct PawnList {
    std::array<std::int8_t, kPawns> pawn{};
    int count = 0;

    void Add(int p) { pawn[static_cast<std::size_t>(count++)] = static_cast<std::int8_t>(p); }
    bool Has(int p) const {
        for (int i = 0; i < count; ++i)
            if (pawn[static_cast<std::size_t>(i)] == p) return true;
        return false;
    }
    int operator[](int i) const { return pawn[static_cast<std::size_t>(i)]; }
};

// The faces (1-6) a computer's roll may lean to, a face once per pawn that
// would use it.
struct FaceList {
    std::array<std::int8_t, kPawns * 6> face{};
    int count = 0;

    void Add(int f) { face[static_cast<std::size_t>(count++)] = static_cast<std::int8_t>(f); }
    int operator[](int i) const { return face[static_cast<std::size_t>(i)]; }
};

// What happened after a move, a void six, a move-less roll, a missed turn or a
// departure: the same seat rolls again, the turn passed, or the match is over.
struct Next {
    bool over = false;
    bool extraRoll = false;  // the seat holding the turn rolls again
    bool passed = false;     // the turn went on to `turn`
    int turn = -1;           // the seat holding the turn now; -1 when over
};

// One pawn's move.
struct MoveOutcome {
    int seat = -1;
    int pawn = -1;
    int from = kInBase;
    int to = kInBase;
    int walked = 0;        // cells advanced; 0 when it left the base
    int points = 0;        // walked, plus the home bonus on arriving home
    bool entered = false;  // left the base onto its start cell
    bool home = false;     // arrived home
    int killedSeat = -1;   // the lone opponent sent back, if any
    int killedPawn = -1;
    int killedStep = -1;   // the step it stood on, along its own path
    bool extraRoll = false;  // a six, a kill or an arrival home
    bool finished = false;   // the mover finished (all four home; two in Raid)
};

enum class RollResult : std::uint8_t {
    Refused,  // not awaiting a roll, or a value outside 1-6
    Void,     // the third six in a row: no move, the turn ends
    NoMove,   // no pawn can use the value
    Choose,   // two or more pawns can: ApplyChoice comes next
    Forced,   // exactly one can: moved already
};

struct RollOutcome {
    RollResult result = RollResult::Refused;
    int seat = -1;
    int value = 0;
    PawnList legal;    // the pawns that can move the value
    MoveOutcome move;  // the forced move
    Next next;         // after Void, NoMove and Forced; for Choose the phase is AwaitChoice
};

struct ChoiceOutcome {
    bool accepted = false;  // refused: not awaiting a choice, or a pawn that cannot move the held value
    MoveOutcome move;
    Next next;
};

struct MissOutcome {
    bool accepted = false;  // refused when nobody holds the turn or the match is over
    int seat = -1;
    int missed = 0;    // missed turns of that seat so far
    bool out = false;  // the third: the seat is out of the match
    Next next;
};

struct DepartOutcome {
    bool accepted = false;  // refused for a seat out of range or already gone, and after the end
    Next next;
};

// Seats best first. Seats out for missed turns are left out (one that then
// left is ranked with those who left, as the board ranks it); seats that left
// come after every seat that stayed; equal points keep the shared order.
struct Ranking {
    std::array<std::int8_t, kMaxSeats> seat{};
    int count = 0;
    int operator[](int i) const { return seat[static_cast<std::size_t>(i)]; }
};

}  // namespace crossrace::rules
