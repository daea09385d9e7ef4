#pragma once

#include <array>
#include <cstdint>

#include "rules/Board.h"
#include "rules/Types.h"

namespace crossrace::rules {

// One match as the rules see it: every seat's pawns as steps along its path,
// points, sixes in a row, missed turns, whose turn it is and what it waits
// for. Every action goes through this value, so the game, the relay that
// referees a room and the match bench apply the same rules. A plain value:
// copy it to try a move.
//
// A turn: ApplyRoll(value); with two or more legal pawns ApplyChoice(pawn);
// a timed-out decision is ApplyMissedTurn(). A roll with a single legal pawn
// moves it at once and a roll with none passes on (or rolls again on a six),
// as every device does without a choice travelling.
class Match {
public:
    struct Seat {
        std::array<std::int8_t, kPawns> step{kInBase, kInBase, kInBase, kInBase};
        int points = 0;
        int sixes = 0;   // sixes in a row this turn, less one per kill and per arrival home
        int missed = 0;  // missed turns over the whole match
        Strength strength = Strength::Human;
        bool playing = true;    // still takes turns
        bool finished = false;  // met its mode's finish
        bool out = false;       // put out by its third missed turn
        bool left = false;      // its player left the room

        int PawnsHome() const;
    };

    Match() = default;
    // Seats in the shared order; see Board for who sits where.
    Match(Mode mode, int seatCount, int seatAtFirstPosition = 0);
    Match(Mode mode, const Board& board);

    // ---- Set-up and the first turn ----
    void SetStrength(int seat, Strength strength) { _seats[Index(seat)].strength = strength; }
    // The one moment a turn is given from outside: the match starts with it.
    bool GiveFirstTurn(int seat);

    // ---- Reading ----
    Mode GetMode() const { return _mode; }
    int SeatCount() const { return _board.SeatCount(); }
    const Board& GetBoard() const { return _board; }
    const Seat& GetSeat(int seat) const { return _seats[Index(seat)]; }
    int Turn() const { return _turn; }  // -1 before the first turn and when over
    Phase GetPhase() const { return _phase; }
    int Held() const { return _held; }  // the value awaiting a choice, -1 none
    bool ExtraRollPending() const { return _extra; }
    bool ClockHasRunOut() const { return _clockOut; }
    int SeatsPlaying() const;

    // Pawns of the seat holding the turn that can move this value.
    PawnList LegalPawns(int value) const { return LegalPawns(_turn, value); }
    PawnList LegalPawns(int seat, int value) const;
    bool CanMove(int seat, int pawn, int value) const;
    // The landing value of a move for the Normal computer: 0 from the base,
    // else 20 protected, 40 a lone opponent, 30 its own home, 10 otherwise.
    int LandingValue(int seat, int pawn, int value) const;
    // Pawns on a shared-track cell, and of them this seat's.
    int PawnsOnTrack(int trackCell) const;
    int PawnsOnTrack(int trackCell, int seat) const {
        return _on[static_cast<std::size_t>(trackCell)][Index(seat)];
    }
    // The seat whose single pawn stands alone on the cell, if it is not `seat`; -1 otherwise.
    int LoneOpponent(int trackCell, int seat) const;

    // ---- Actions ----
    RollOutcome ApplyRoll(int value);
    ChoiceOutcome ApplyChoice(int pawn);
    // The seat holding the turn ran out of time; the held value is dropped.
    MissOutcome ApplyMissedTurn();
    // A player left the room: the seat stops, its pawns leave the board and
    // its points become 0. When it held the turn, the turn passes. After the
    // end nothing changes: the ranking stands as it was decided.
    DepartOutcome Depart(int seat);
    // Terminate's clock has run out: the next time the turn would pass, the
    // match is over instead.
    void ClockRanOut() { _clockOut = true; }
    // The match clock reads this many seconds since the start: from
    // Terminate's length on, the clock has run out (other modes have none).
    void ClockReads(double elapsedSeconds) {
        if (_mode == Mode::Terminate && elapsedSeconds >= TerminateSeconds(SeatCount())) _clockOut = true;
    }
    // Terminate's length by seat count, as the board scene sets it.
    static double TerminateSeconds(int seatCount) { return seatCount == 2 ? 480 : seatCount == 4 ? 600 : 900; }

    Ranking GetRanking() const;

    // Moves a pawn on this value with none of the turn's logic (no six count,
    // no extra roll, no end): the kill, the points and the arrival only. For
    // trying moves on a copy; the caller has checked CanMove.
    MoveOutcome TryMove(int seat, int pawn, int value) { return Move(seat, pawn, value); }

    // ---- Positions built from outside (the game's board, tests) ----
    // Puts a pawn on a step (kInBase for the base), keeping the cell counts.
    void Place(int seat, int pawn, int step);
    Seat& EditSeat(int seat) { return _seats[Index(seat)]; }  // steps through Place only
    void SetTurn(int seat, Phase phase, int held = -1);
    void SetExtraRollPending(bool extra) { _extra = extra; }
    // Finishers in the order they finished (decides Classic with four seats).
    void AddFinisher(int seat);

private:
    static std::size_t Index(int seat) { return static_cast<std::size_t>(seat); }
    MoveOutcome Move(int seat, int pawn, int value);
    void TakeOffBoard(int seat);
    // After a completed move (or a void six, a move-less roll, a missed turn):
    // the mode's end, the extra roll, or the turn passes.
    Next AfterMove(bool extra, MoveOutcome* move);
    Next PassTurn();
    Next End();

    Mode _mode = Mode::Classic;
    Board _board;
    std::array<Seat, kMaxSeats> _seats{};
    std::array<std::array<std::int8_t, kMaxSeats>, kTrackCells> _on{};
    std::array<std::int8_t, kMaxSeats> _finishers{};
    int _finisherCount = 0;
    int _turn = -1;
    Phase _phase = Phase::Waiting;
    int _held = -1;
    bool _extra = false;
    bool _clockOut = false;
};

}  // namespace crossrace::rules
