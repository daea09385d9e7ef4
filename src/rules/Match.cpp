#include "rules/Match.h"

#include "rules/Rules.h"

namespace crossrace::rules {

int Match::Seat::PawnsHome() const {
    int home = 0;
    for (auto s : step) home += s == kHomeStep;
    return home;
}

Match::Match(Mode mode, int seatCount, int seatAtFirstPosition)
    : Match(mode, Board(seatCount, seatAtFirstPosition)) {}

Match::Match(Mode mode, const Board& board) : _mode(mode), _board(board) {
    for (int s = _board.SeatCount(); s < kMaxSeats; ++s) _seats[Index(s)].playing = false;
}

bool Match::GiveFirstTurn(int seat) {
    if (_phase != Phase::Waiting || seat < 0 || seat >= SeatCount() || !_seats[Index(seat)].playing) return false;
    _turn = seat;
    _phase = Phase::AwaitRoll;
    return true;
}

int Match::SeatsPlaying() const {
    int n = 0;
    for (int s = 0; s < SeatCount(); ++s) n += _seats[Index(s)].playing;
    return n;
}

bool Match::CanMove(int seat, int pawn, int value) const {
    if (seat < 0 || seat >= SeatCount() || pawn < 0 || pawn >= kPawns || value < 1 || value > 6) return false;
    return Rules::CanMove(_seats[Index(seat)].step[static_cast<std::size_t>(pawn)], value);
}

PawnList Match::LegalPawns(int seat, int value) const {
    PawnList list;
    for (int p = 0; p < kPawns; ++p)
        if (CanMove(seat, p, value)) list.Add(p);
    return list;
}

int Match::PawnsOnTrack(int trackCell) const {
    int n = 0;
    for (auto c : _on[static_cast<std::size_t>(trackCell)]) n += c;
    return n;
}

int Match::LoneOpponent(int trackCell, int seat) const {
    const auto& on = _on[static_cast<std::size_t>(trackCell)];
    int total = 0, owner = -1;
    for (int s = 0; s < kMaxSeats; ++s)
        if (on[Index(s)] > 0) {
            total += on[Index(s)];
            owner = s;
        }
    return total == 1 && owner != seat ? owner : -1;
}

int Match::LandingValue(int seat, int pawn, int value) const {
    int at = _seats[Index(seat)].step[static_cast<std::size_t>(pawn)];
    if (at < 0) return 0;
    int to = at + value;
    int cell = _board.TrackCell(seat, to);
    return Rules::LandingValue(cell >= 0 && Board::Protected(cell), cell >= 0 && LoneOpponent(cell, seat) >= 0,
                               to == kHomeStep);
}

void Match::Place(int seat, int pawn, int step) {
    auto& at = _seats[Index(seat)].step[static_cast<std::size_t>(pawn)];
    if (int cell = _board.TrackCell(seat, at); cell >= 0) --_on[static_cast<std::size_t>(cell)][Index(seat)];
    at = static_cast<std::int8_t>(step);
    if (int cell = _board.TrackCell(seat, at); cell >= 0) ++_on[static_cast<std::size_t>(cell)][Index(seat)];
}

void Match::TakeOffBoard(int seat) {
    for (int p = 0; p < kPawns; ++p) Place(seat, p, kInBase);
}

void Match::SetTurn(int seat, Phase phase, int held) {
    _turn = seat;
    _phase = phase;
    _held = phase == Phase::AwaitChoice ? held : -1;
}

void Match::AddFinisher(int seat) {
    for (int i = 0; i < _finisherCount; ++i)
        if (_finishers[Index(i)] == seat) return;
    if (_finisherCount < kMaxSeats) _finishers[Index(_finisherCount++)] = static_cast<std::int8_t>(seat);
}

MoveOutcome Match::Move(int seat, int pawn, int value) {
    Seat& s = _seats[Index(seat)];
    MoveOutcome o;
    o.seat = seat;
    o.pawn = pawn;
    o.from = s.step[static_cast<std::size_t>(pawn)];
    o.entered = o.from < 0;
    o.to = Rules::Landing(o.from, value);
    o.walked = Rules::Walked(o.from, value);
    Place(seat, pawn, kInBase);  // off its cell while it walks
    bool extra = value == 6;
    int cell = _board.TrackCell(seat, o.to);
    if (cell >= 0 && !Board::Protected(cell)) {
        if (int victim = LoneOpponent(cell, seat); victim >= 0) {
            auto& steps = _seats[Index(victim)].step;
            for (int q = 0; q < kPawns; ++q)
                if (_board.TrackCell(victim, steps[static_cast<std::size_t>(q)]) == cell) {
                    o.killedSeat = victim;
                    o.killedPawn = q;
                    o.killedStep = steps[static_cast<std::size_t>(q)];
                    Place(victim, q, kInBase);
                    break;
                }
            s.sixes = Rules::AfterKillOrArrival(s.sixes);
            extra = true;
        }
    }
    Place(seat, pawn, o.to);
    if (o.to == kHomeStep) {
        o.home = true;
        s.sixes = Rules::AfterKillOrArrival(s.sixes);
        extra = true;
    }
    o.points = Rules::Points(o.from, value);
    s.points += o.points;
    o.extraRoll = extra;
    return o;
}

RollOutcome Match::ApplyRoll(int value) {
    RollOutcome r;
    if (_phase != Phase::AwaitRoll || value < 1 || value > 6) return r;
    Seat& s = _seats[Index(_turn)];
    r.seat = _turn;
    r.value = value;
    Rules::Six six = Rules::OnRoll(s.sixes, value);
    s.sixes = six.sixes;
    _extra = six.extraRoll;
    if (six.isVoid) {
        r.result = RollResult::Void;
        r.next = AfterMove(false, nullptr);
        return r;
    }
    r.legal = LegalPawns(_turn, value);
    if (r.legal.count == 0) {
        r.result = RollResult::NoMove;
        r.next = AfterMove(_extra, nullptr);  // a six rolls again even without a move
    } else if (r.legal.count == 1) {
        r.result = RollResult::Forced;
        r.move = Move(_turn, r.legal[0], value);
        r.next = AfterMove(_extra || r.move.extraRoll, &r.move);
    } else {
        r.result = RollResult::Choose;
        _phase = Phase::AwaitChoice;
        _held = value;
        r.next.turn = _turn;
    }
    return r;
}

ChoiceOutcome Match::ApplyChoice(int pawn) {
    ChoiceOutcome c;
    if (_phase != Phase::AwaitChoice || !CanMove(_turn, pawn, _held)) return c;
    c.accepted = true;
    int value = _held;
    _held = -1;
    _phase = Phase::AwaitRoll;
    c.move = Move(_turn, pawn, value);
    c.next = AfterMove(_extra || c.move.extraRoll, &c.move);
    return c;
}

MissOutcome Match::ApplyMissedTurn() {
    MissOutcome m;
    if (_phase != Phase::AwaitRoll && _phase != Phase::AwaitChoice) return m;
    Seat& s = _seats[Index(_turn)];
    m.accepted = true;
    m.seat = _turn;
    m.missed = ++s.missed;
    _held = -1;
    _phase = Phase::AwaitRoll;
    if (Rules::OutOfTurns(s.missed)) {
        m.out = true;
        s.out = true;
        s.playing = false;
        TakeOffBoard(_turn);
    }
    m.next = AfterMove(false, nullptr);
    return m;
}

DepartOutcome Match::Depart(int seat) {
    DepartOutcome d;
    // After the end the ranking stands as it was decided.
    if (seat < 0 || seat >= SeatCount() || _phase == Phase::Over) return d;
    Seat& s = _seats[Index(seat)];
    if (s.left) return d;
    d.accepted = true;
    bool heldTurn = seat == _turn && (_phase == Phase::AwaitRoll || _phase == Phase::AwaitChoice);
    s.left = true;
    s.playing = false;
    s.points = 0;
    s.sixes = 0;
    TakeOffBoard(seat);
    if (SeatsPlaying() <= 1) {
        d.next = End();
    } else if (heldTurn) {
        d.next = PassTurn();
    } else {
        d.next.turn = _turn;
    }
    return d;
}

Next Match::AfterMove(bool extra, MoveOutcome* move) {
    Seat& s = _seats[Index(_turn)];
    if (_mode == Mode::Terminate) {
        // No seat finishes; the match ends when one is left (or on the clock).
        if (SeatsPlaying() <= 1) return End();
    } else if (s.playing && Rules::Finished(_mode, s.PawnsHome())) {
        s.playing = false;
        s.finished = true;
        if (move) move->finished = true;
        AddFinisher(_turn);
        return Rules::FinishDecides(_mode, SeatCount(), _finisherCount) ? End() : PassTurn();
    }
    if (extra) {
        _phase = Phase::AwaitRoll;
        _extra = false;
        Next next;
        next.extraRoll = true;
        next.turn = _turn;
        return next;
    }
    return PassTurn();
}

Next Match::PassTurn() {
    _seats[Index(_turn)].sixes = 0;
    _held = -1;
    _extra = false;
    if (!Rules::GoesOn(SeatsPlaying(), _clockOut)) return End();
    int n = SeatCount();
    for (int tries = 0; tries < n; ++tries) {
        _turn = (_turn + 1) % n;
        if (_seats[Index(_turn)].playing) break;
    }
    _phase = Phase::AwaitRoll;
    Next next;
    next.passed = true;
    next.turn = _turn;
    return next;
}

Next Match::End() {
    _phase = Phase::Over;
    _turn = -1;
    _held = -1;
    Next next;
    next.over = true;
    return next;
}

Ranking Match::GetRanking() const {
    // Who stayed before who left, then points; equal keys keep the shared order.
    Ranking r;
    for (int s = 0; s < SeatCount(); ++s) {
        const Seat& seat = _seats[Index(s)];
        if (seat.out && !seat.left) continue;
        int at = r.count++;
        auto before = [&](int other) {
            const Seat& o = _seats[Index(other)];
            return Rules::RanksBefore(seat.left, seat.points, o.left, o.points);
        };
        while (at > 0 && before(r[at - 1])) {
            r.seat[Index(at)] = r.seat[Index(at - 1)];
            --at;
        }
        r.seat[Index(at)] = static_cast<std::int8_t>(s);
    }
    return r;
}

}  // namespace crossrace::rules
